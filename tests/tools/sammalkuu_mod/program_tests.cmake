# sammalkuu-mod under real processes (standard output that fails, signals),
# each WAV it leaves checked by decoding it with the ffmpeg program.
find_program(SAMMALKUU_FFMPEG ffmpeg)
if(SAMMALKUU_FFMPEG)
  foreach(case IN ITEMS info_to_full_disk trace_to_full_disk trace_into_head sigint sigterm sighup sigquit)
    add_test(NAME program.mod.${case}
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/mod_processes.sh $<TARGET_FILE:sammalkuu-mod> ${SAMMALKUU_FFMPEG} ${case})
    set_tests_properties(program.mod.${case} PROPERTIES TIMEOUT 60)
  endforeach()
else()
  message(STATUS "ffmpeg not found: the sammalkuu-mod process tests are left out")
endif()
