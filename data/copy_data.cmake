# Build-time copy of the game data (run by data/data.cmake with -DSOURCE -DDEST -DFONTS).
file(MAKE_DIRECTORY ${DEST})
file(COPY ${SOURCE}/ DESTINATION ${DEST} PATTERN "*.cmake" EXCLUDE)
# The loader reads every file of a screen set, so a layout file renamed or removed in the
# source must not linger in the build's copy.
file(GLOB_RECURSE built_layouts RELATIVE ${DEST}/layout ${DEST}/layout/*.json)
foreach(file ${built_layouts})
  if(NOT EXISTS ${SOURCE}/layout/${file})
    file(REMOVE ${DEST}/layout/${file})
  endif()
endforeach()
if(NOT EXISTS ${FONTS}/DejaVuSans.ttf)
  message(FATAL_ERROR "missing font file ${FONTS}/DejaVuSans.ttf (install fonts-dejavu-core)")
endif()
set(faces ${FONTS}/DejaVuSans.ttf)
if(EXISTS ${FONTS}/DejaVuSans-Bold.ttf)
  list(APPEND faces ${FONTS}/DejaVuSans-Bold.ttf)
endif()
file(COPY ${faces} DESTINATION ${DEST}/fonts)
