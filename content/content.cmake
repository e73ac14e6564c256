# The levels, built from their text sources in content/levels/ by the content tools:
#   - the catalogue ${TILES_DATA_DIR}/levels.json,
#   - level 1's chart ${TILES_DATA_DIR}/level_1 and song ${TILES_DATA_DIR}/sounds/song_1.ogg
#     (built into the game),
#   - the bundles ${TILES_CONTENT_DIR}/datalevel_N of every other level (what the content
#     server serves).
# Each song is its own command, so a parallel build composes them side by side.
file(GLOB TILES_LEVEL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/levels/*.level)
list(SORT TILES_LEVEL_SOURCES)
set(TILES_LEVEL_WORK_DIR ${CMAKE_BINARY_DIR}/content-work)
set(TILES_LEVEL_OUTPUTS ${TILES_DATA_DIR}/levels.json)
tiles_tool_copy(catalog TILES_CATALOG)
tiles_tool_copy(compose TILES_COMPOSE)
tiles_tool_copy(pack TILES_PACK)

add_custom_command(
  OUTPUT ${TILES_DATA_DIR}/levels.json
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TILES_DATA_DIR}
  COMMAND catalog ${TILES_DATA_DIR}/levels.json --version ${TILES_CONTENT_VERSION} ${TILES_LEVEL_SOURCES}
  DEPENDS ${TILES_CATALOG} ${TILES_LEVEL_SOURCES}
  COMMENT "Writing the level catalogue"
  VERBATIM)

foreach(source ${TILES_LEVEL_SOURCES})
  get_filename_component(file ${source} NAME)
  if(NOT file MATCHES "^0*([1-9][0-9]*)-")
    message(FATAL_ERROR "${source}: a level source's name starts with its id, as in 07-name.level")
  endif()
  set(id ${CMAKE_MATCH_1})
  # A level made from a recording (compose --from-audio) is composed again when the recording changes.
  set(recording "")
  file(STRINGS ${source} line REGEX "^recording:")
  if(line MATCHES "^recording:[ \t]*(.*) from [^ ]+ to [^ ]+ gain [^ ]+")
    get_filename_component(recording "${CMAKE_MATCH_1}" ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR}/content/levels)
  endif()
  if(id EQUAL 1)
    add_custom_command(
      OUTPUT ${TILES_DATA_DIR}/level_1 ${TILES_DATA_DIR}/sounds/song_1.ogg
      COMMAND ${CMAKE_COMMAND} -E make_directory ${TILES_DATA_DIR}/sounds
      COMMAND compose ${source} --chart ${TILES_DATA_DIR}/level_1
              --song ${TILES_DATA_DIR}/sounds/song_1.ogg --soundfont ${TILES_SOUNDFONT}
      DEPENDS ${TILES_COMPOSE} ${source} ${TILES_SOUNDFONT}
      COMMENT "Composing level 1 (built in)"
      VERBATIM)
    list(APPEND TILES_LEVEL_OUTPUTS ${TILES_DATA_DIR}/level_1 ${TILES_DATA_DIR}/sounds/song_1.ogg)
  else()
    set(chart ${TILES_LEVEL_WORK_DIR}/level_${id})
    set(song ${TILES_LEVEL_WORK_DIR}/song_${id}.ogg)
    set(bundle ${TILES_CONTENT_DIR}/datalevel_${id})
    add_custom_command(
      OUTPUT ${chart} ${song}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${TILES_LEVEL_WORK_DIR}
      COMMAND compose ${source} --chart ${chart} --song ${song} --soundfont ${TILES_SOUNDFONT}
      DEPENDS ${TILES_COMPOSE} ${source} ${TILES_SOUNDFONT} ${recording}
      COMMENT "Composing level ${id}"
      VERBATIM)
    add_custom_command(
      OUTPUT ${bundle}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${TILES_CONTENT_DIR}
      COMMAND pack ${id} ${chart} ${song} ${bundle}
      DEPENDS ${TILES_PACK} ${chart} ${song}
      COMMENT "Packing datalevel_${id}"
      VERBATIM)
    list(APPEND TILES_LEVEL_OUTPUTS ${bundle})
  endif()
endforeach()

# The signed catalogue beside the bundles, as the content server publishes it. A release
# build passes its own public key (-DTILES_CONTENT_KEY=HEX) and publishes with its own secret
# key on the publisher's machine; any other build makes a throwaway key pair outside the
# source tree (TILES_SIGNING_KEY) and signs its content dir with it.
if(DEFINED ENV{XDG_CONFIG_HOME} AND NOT "$ENV{XDG_CONFIG_HOME}" STREQUAL "")
  set(TILES_KEY_HOME $ENV{XDG_CONFIG_HOME})
else()
  set(TILES_KEY_HOME $ENV{HOME}/.config)
endif()
set(TILES_SIGNING_KEY ${TILES_KEY_HOME}/tiles-dev/signing.key CACHE FILEPATH
    "the secret key the build signs its content dir's catalogue with (never in the repository)")
set(TILES_KEY_HEADER ${CMAKE_BINARY_DIR}/generated/ContentKey.h)
tiles_tool_copy(keygen TILES_KEYGEN)
tiles_tool_copy(publish TILES_PUBLISH)
add_custom_target(content_key
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND keygen ${TILES_SIGNING_KEY} --header ${TILES_KEY_HEADER}
  BYPRODUCTS ${TILES_KEY_HEADER}
  COMMENT "The content signing key"
  VERBATIM)
add_dependencies(tiles_game content_key)
target_include_directories(tiles_game PUBLIC ${CMAKE_BINARY_DIR}/generated)
set(TILES_PUBLISHED ${TILES_CONTENT_DIR}/catalogue.json ${TILES_CONTENT_DIR}/catalogue.json.sig)
add_custom_command(
  OUTPUT ${TILES_PUBLISHED}
  COMMAND publish ${TILES_DATA_DIR}/levels.json ${TILES_CONTENT_DIR} --key ${TILES_SIGNING_KEY}
  DEPENDS ${TILES_PUBLISH} ${TILES_LEVEL_OUTPUTS} ${TILES_KEY_HEADER}
  COMMENT "Publishing the signed catalogue"
  VERBATIM)
list(APPEND TILES_LEVEL_OUTPUTS ${TILES_PUBLISHED})

add_custom_target(levels ALL DEPENDS ${TILES_LEVEL_OUTPUTS})
add_dependencies(levels content_key)
add_dependencies(tiles levels)

# Whatever copies data/ into the data dir (the committed catalogue and level 1's chart among it)
# runs first, so the files written here, the same by the test that compares them, come last.
get_property(TILES_EARLIER_TARGETS DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
foreach(target ${TILES_EARLIER_TARGETS})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "UTILITY" AND NOT target STREQUAL "levels")
    add_dependencies(levels ${target})
  endif()
endforeach()
