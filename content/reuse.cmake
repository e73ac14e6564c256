# A build that takes its data, songs, level bundles and content key from another build of the
# same sources (TILES_CONTENT_FROM, the normal build, which `make test-asan` and `make test-tsan`
# build first) instead of composing and packing them again: its data/ and content/ are links
# to that build's, and the game reads the content key that build generated. What the songs are
# made of does not change with the sanitizers, only how long composing takes under them.
foreach(dir data content generated)
  # A dir this build once made of its own gives way to the link.
  if(EXISTS ${CMAKE_BINARY_DIR}/${dir} AND NOT IS_SYMLINK ${CMAKE_BINARY_DIR}/${dir})
    file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/${dir})
  endif()
  file(CREATE_LINK ${TILES_CONTENT_FROM}/${dir} ${CMAKE_BINARY_DIR}/${dir} SYMBOLIC)
endforeach()
target_include_directories(tiles_game PUBLIC ${CMAKE_BINARY_DIR}/generated)

# Says what is missing when that build has not been built, before anything compiles.
add_custom_target(content_from
  COMMAND ${CMAKE_COMMAND} -DFROM=${TILES_CONTENT_FROM}
          -P ${CMAKE_SOURCE_DIR}/content/check_content_from.cmake
  VERBATIM)
add_dependencies(tiles_platform content_from)
