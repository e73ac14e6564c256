# The game's data: data/ (layouts, sprites, catalogue, charts) copied into the build's data
# dir, and the DejaVu font copied from the system into its fonts/ folder. Runs on every
# build (only changed files are copied), before anything that draws or loads a layout.
set(TILES_FONT_SOURCE_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Where DejaVuSans.ttf is found")
add_custom_target(tiles_data ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/data -DDEST=${TILES_DATA_DIR}
          -DFONTS=${TILES_FONT_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/data/copy_data.cmake
  COMMENT "Copying the game data into ${TILES_DATA_DIR}"
  VERBATIM)
add_dependencies(tiles_platform tiles_data)
