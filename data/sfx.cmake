# The sound effects: synthesised at build time by tools/sfxgen into the data dir's sounds/.
set(TILES_SFX_NAMES Click ClickStatus Play GoldUp GoldNot GoldShow WinClap BoxReward Count
    StarEnd ScoreUp StarLine Fail EndGame ModeOn)
set(TILES_SFX_FILES "")
foreach(name ${TILES_SFX_NAMES})
  list(APPEND TILES_SFX_FILES ${TILES_DATA_DIR}/sounds/${name}.wav)
endforeach()
add_custom_command(
  OUTPUT ${TILES_SFX_FILES}
  COMMAND sfxgen ${TILES_DATA_DIR}/sounds
  DEPENDS sfxgen
  COMMENT "Synthesising the sound effects"
  VERBATIM)
add_custom_target(sfx ALL DEPENDS ${TILES_SFX_FILES})
add_dependencies(tiles sfx)
