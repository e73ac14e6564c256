# The sound effects: synthesised at build time by tools/sfxgen into the data dir's sounds/,
# as Ogg Vorbis (a tenth of the size), but for the ones a touch plays at once, kept as WAV.
set(TILES_SFX_NAMES Click ClickStatus Play GoldUp GoldNot GoldShow WinClap BoxReward Count
    StarEnd ScoreUp StarLine Fail EndGame ModeOn)
set(TILES_SFX_WAV Click ClickStatus GoldUp Count ScoreUp)
set(TILES_SFX_FILES "")
foreach(name ${TILES_SFX_NAMES})
  if(name IN_LIST TILES_SFX_WAV)
    list(APPEND TILES_SFX_FILES ${TILES_DATA_DIR}/sounds/${name}.wav)
  else()
    list(APPEND TILES_SFX_FILES ${TILES_DATA_DIR}/sounds/${name}.ogg)
  endif()
endforeach()
tiles_tool_copy(sfxgen TILES_SFXGEN)
add_custom_command(
  OUTPUT ${TILES_SFX_FILES}
  COMMAND sfxgen ${TILES_DATA_DIR}/sounds ${TILES_SFX_WAV}
  DEPENDS ${TILES_SFXGEN}
  COMMENT "Synthesising the sound effects"
  VERBATIM)
add_custom_target(sfx ALL DEPENDS ${TILES_SFX_FILES})
add_dependencies(tiles sfx)
