# Build-time copy of the game data (run by data/data.cmake with -DSOURCE -DDEST -DFONTS).
file(MAKE_DIRECTORY ${DEST})
# The catalogue and level 1's chart are the content build's to write (the committed copies are
# what a test compares its output with): copied over, they would make it write them again.
file(COPY ${SOURCE}/ DESTINATION ${DEST} PATTERN "*.cmake" EXCLUDE
     REGEX "/(levels\\.json|level_1)$" EXCLUDE)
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
# The characters the game shows: printable ASCII, the Latin letters of song titles and
# names (Latin-1 and Latin Extended-A), dashes, quotes, the ellipsis and the bullet.
set(shown "U+0020-007E,U+00A0-017F,U+2010-2027,U+2030-203A,U+20AC,U+2122")
file(MAKE_DIRECTORY ${DEST}/fonts)
foreach(face ${faces})
  get_filename_component(name ${face} NAME)
  set(out ${DEST}/fonts/${name})
  if(EXISTS ${out} AND ${out} IS_NEWER_THAN ${face} AND ${out} IS_NEWER_THAN ${CMAKE_CURRENT_LIST_FILE})
    continue()
  endif()
  set(made FALSE)
  if(SUBSET)
    execute_process(COMMAND ${SUBSET} ${face} --unicodes=${shown} --layout-features=kern,liga
                            --desubroutinize --output-file=${out}
                    RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
    if(NOT failed AND EXISTS ${out})
      set(made TRUE)
    endif()
  endif()
  if(NOT made)
    file(COPY ${face} DESTINATION ${DEST}/fonts)
    file(TOUCH ${out})
  endif()
endforeach()
