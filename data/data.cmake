# The game's data: data/ (layouts, sprites, catalogue, charts) copied into the build's data
# dir, and the DejaVu font from the system into its fonts/ folder, cut down to the characters
# the game shows when fonttools' pyftsubset is there (a twentieth of the size). Runs on every
# build (only changed files are copied), before anything that draws or loads a layout.
set(TILES_FONT_SOURCE_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Where DejaVuSans.ttf is found")
find_program(TILES_PYFTSUBSET pyftsubset)
if(NOT TILES_PYFTSUBSET)
  set(TILES_PYFTSUBSET "")
endif()
add_custom_target(tiles_data ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/data -DDEST=${TILES_DATA_DIR}
          -DFONTS=${TILES_FONT_SOURCE_DIR} -DSUBSET=${TILES_PYFTSUBSET}
          -P ${CMAKE_SOURCE_DIR}/data/copy_data.cmake
  COMMENT "Copying the game data into ${TILES_DATA_DIR}"
  VERBATIM)
add_dependencies(tiles_platform tiles_data)
