# The game's data: data/ (layouts, sprites, catalogue, charts) copied into the build's data
# dir, and the DejaVu font from the system into its fonts/ folder, cut down to the characters
# the game shows when fonttools' pyftsubset is there (a twentieth of the size). The copy runs
# when a data file, the list of data files or a font changed, before anything that draws or
# loads a layout; a build with nothing new copies nothing.
set(TILES_FONT_SOURCE_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Where DejaVuSans.ttf is found")
find_program(TILES_PYFTSUBSET pyftsubset)
if(NOT TILES_PYFTSUBSET)
  set(TILES_PYFTSUBSET "")
endif()
file(GLOB_RECURSE TILES_DATA_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
list(FILTER TILES_DATA_FILES EXCLUDE REGEX "\\.cmake$")
# A file removed from data/ changes the list, and the copy then removes it from the build's.
list(JOIN TILES_DATA_FILES "\n" TILES_DATA_FILE_LINES)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/data-files.txt CONTENT "${TILES_DATA_FILE_LINES}\n")
file(GLOB TILES_FONT_FACES ${TILES_FONT_SOURCE_DIR}/DejaVuSans.ttf ${TILES_FONT_SOURCE_DIR}/DejaVuSans-Bold.ttf)
set(TILES_DATA_STAMP ${CMAKE_BINARY_DIR}/data.stamp)
add_custom_command(
  OUTPUT ${TILES_DATA_STAMP}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/data -DDEST=${TILES_DATA_DIR}
          -DFONTS=${TILES_FONT_SOURCE_DIR} -DSUBSET=${TILES_PYFTSUBSET}
          -P ${CMAKE_SOURCE_DIR}/data/copy_data.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${TILES_DATA_STAMP}
  DEPENDS ${TILES_DATA_FILES} ${CMAKE_BINARY_DIR}/data-files.txt ${TILES_FONT_FACES}
          ${CMAKE_SOURCE_DIR}/data/copy_data.cmake
  COMMENT "Copying the game data into ${TILES_DATA_DIR}"
  VERBATIM)
add_custom_target(tiles_data ALL DEPENDS ${TILES_DATA_STAMP})
add_dependencies(tiles_platform tiles_data)
