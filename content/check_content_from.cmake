# Run by content/reuse.cmake with -DFROM, the build whose data and levels this build uses.
foreach(file data/levels.json content/catalogue.json.sig generated/ContentKey.h)
  if(NOT EXISTS ${FROM}/${file})
    message(FATAL_ERROR "${FROM}/${file} is missing: build ${FROM} first (make build), whose data and levels this build uses")
  endif()
endforeach()
