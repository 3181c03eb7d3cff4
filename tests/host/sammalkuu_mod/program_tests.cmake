# sammalkuu-mod under real processes (standard output that fails, signals),
# each WAV it leaves checked by decoding it with the ffmpeg program.
find_program(SAMMALKUU_FFMPEG ffmpeg)
if(SAMMALKUU_FFMPEG)
  foreach(case IN ITEMS info_to_full_disk trace_to_full_disk trace_into_head sigint sigterm sighup sigquit
                       file_size_limit reader_stalls stdout_kinds flac_without_module)
    add_test(NAME program.mod.${case}
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/mod_processes.sh $<TARGET_FILE:sammalkuu-mod> ${SAMMALKUU_FFMPEG} ${case})
    set_tests_properties(program.mod.${case} PROPERTIES TIMEOUT 60)
  endforeach()
else()
  message(STATUS "ffmpeg not found: the sammalkuu-mod process tests are left out")
endif()

# The commands reach the built program: check on the presentation's own song
# finds nothing that counts (exit status 0), and a render of it writes WAV
# to standard output.
add_test(NAME program.mod.check_built_in
  COMMAND $<TARGET_FILE:sammalkuu-mod> check ${PROJECT_BINARY_DIR}/assets/sammalkuu.mod)
add_test(NAME program.mod.render_to_stdout
  COMMAND sh -c "\"$1\" render \"$2\" -o - --seconds 1 | head -c 4 | grep -q RIFF"
          sh $<TARGET_FILE:sammalkuu-mod> ${PROJECT_BINARY_DIR}/assets/sammalkuu.mod)

# play's keys in a terminal, through tmux.
find_program(SAMMALKUU_TMUX tmux)
if(SAMMALKUU_TMUX)
  add_test(NAME program.mod.play_keys
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/play_keys.sh $<TARGET_FILE:sammalkuu-mod>
            ${PROJECT_BINARY_DIR}/assets/sammalkuu.mod)
  set_tests_properties(program.mod.play_keys PROPERTIES TIMEOUT 60)
else()
  message(STATUS "tmux not found: the test of play's keys is left out")
endif()
