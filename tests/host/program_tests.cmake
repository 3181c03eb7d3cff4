# Checks of the built program itself: what a user sees on a bad command line,
# without a display, and in one whole headless run.
set(SAMMALKUU_RUN_PROGRAM ${CMAKE_CURRENT_LIST_DIR}/run_program.cmake)

function(sammalkuu_program_test name)
  cmake_parse_arguments(PARSE_ARGV 1 test "" "CODE;STDOUT;STDERR;STDOUT_FILE" "ARGS;UNSET;EMPTY;ENV")
  set(checks -DEXPECT_CODE=${test_CODE})
  if(DEFINED test_STDOUT)
    list(APPEND checks "-DEXPECT_STDOUT=${test_STDOUT}")
  endif()
  if(DEFINED test_STDERR)
    list(APPEND checks "-DEXPECT_STDERR=${test_STDERR}")
  endif()
  if(DEFINED test_STDOUT_FILE)
    list(APPEND checks "-DSTDOUT_FILE=${test_STDOUT_FILE}")
  endif()
  set(environment)
  foreach(variable IN LISTS test_UNSET)
    list(APPEND environment --unset=${variable})
  endforeach()
  foreach(variable IN LISTS test_EMPTY)
    list(APPEND environment ${variable}=)
  endforeach()
  list(APPEND environment ${test_ENV})
  # Only a sanitizer build reads it: the system libraries' own leaks.
  list(APPEND environment LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/leak_suppressions.txt:print_suppressions=0)
  string(REPLACE ";" "|" arguments "${test_ARGS}")
  add_test(NAME program.${name}
    COMMAND ${CMAKE_COMMAND} -E env ${environment}
      ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:sammalkuu> "-DARGS=${arguments}" ${checks}
      -P ${SAMMALKUU_RUN_PROGRAM})
endfunction()

sammalkuu_program_test(help ARGS --help CODE 0 STDOUT "^Usage: sammalkuu \\[OPTION\\]")
sammalkuu_program_test(version ARGS --version CODE 0 STDOUT "^sammalkuu [0-9]+\\.[0-9]+\\.[0-9]+\n$")
if(EXISTS /dev/full)
  sammalkuu_program_test(help_to_full_disk ARGS --help STDOUT_FILE /dev/full CODE 1
    STDERR "^sammalkuu: writing standard output: No space left on device\n$")
endif()
# A usage error is one line naming the problem and one pointing to --help.
sammalkuu_program_test(unknown_option ARGS --no-such CODE 2
  STDERR "^sammalkuu: unknown option '--no-such'\nTry 'sammalkuu --help'.\n$")
sammalkuu_program_test(bad_value ARGS --gus-port 0x300 CODE 2 STDERR "^sammalkuu: --gus-port wants[^\n]*\nTry[^\n]*\n$")
sammalkuu_program_test(value_missing_before_option ARGS --machine --clock 12:00:00 CODE 2
  STDERR "^sammalkuu: --machine needs a value\nTry")
sammalkuu_program_test(short_help ARGS -h CODE 0 STDOUT "^Usage: sammalkuu \\[OPTION\\]")
sammalkuu_program_test(short_version ARGS -V CODE 0 STDOUT "^sammalkuu [0-9]+\\.[0-9]+\\.[0-9]+\n$")
# A screenshot past the run's end is refused before the run.
sammalkuu_program_test(screenshot_past_the_end ARGS --clock 12:00:00 --screenshot 3600=never-written.png CODE 2
  STDERR "^sammalkuu: --screenshot for never-written.png is past the end of the run[^\n]*\n$")
# So is a start past it, for a recording and for the window alike.
sammalkuu_program_test(start_past_the_end ARGS --clock 12:00:00 --start 50 --record never-written.wav CODE 2
  STDERR "^sammalkuu: --start 50.000 s is past the end of the run, which shows its last frame until 47.[0-9]* s\n$")
# Too small a heap for the song: a note, then the whole run as usual.
sammalkuu_program_test(heap_without_song ARGS --headless --clock 12:00:00 --heap-kb 130 CODE 0
  STDERR "^sammalkuu: note: --heap-kb 130 leaves no room for the song[^\n]*\n$" STDOUT "\r\n$")
if(TARGET sammalkuu_window)
  sammalkuu_program_test(no_display CODE 1 UNSET DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
    STDERR "^sammalkuu: cannot open a window[^\n]*--headless[^\n]*\n$")
  # A display that cannot be reached is named, not just "x11 not available".
  sammalkuu_program_test(unreachable_display CODE 1 UNSET WAYLAND_DISPLAY SDL_VIDEODRIVER ENV DISPLAY=:999999
    STDERR "^sammalkuu: cannot open a window: no display found \\(cannot reach the X display ':999999'[^\n]*--headless[^\n]*\n$")
  # An empty driver name is no name: not a run on a driver that draws nowhere.
  sammalkuu_program_test(no_display_empty_driver CODE 1 UNSET DISPLAY WAYLAND_DISPLAY EMPTY SDL_VIDEODRIVER
    ARGS --linger 0 STDERR "^sammalkuu: cannot open a window[^\n]*--headless[^\n]*\n$")
endif()
# The credits: eight lines with CR LF ends.
sammalkuu_program_test(headless_run ARGS --headless --clock 12:34:56 CODE 0
  STDOUT "^([^\n]*\r\n)([^\n]*\r\n)([^\n]*\r\n)([^\n]*\r\n)([^\n]*\r\n)([^\n]*\r\n)([^\n]*\r\n)([^\n]*\r\n)$")
# Standard output in a pipe: the DOS bytes unless asked for text, which is
# UTF-8 with LF line ends (a '.' is one byte: 0x84 in code page 437).
sammalkuu_program_test(credits_bytes_in_a_pipe ARGS --headless --clock 12:00:00 CODE 0
  STDOUT "^\r\nsammalkuu vallitta - syd.mell.\r\nloving code by zuvo\r\n")
sammalkuu_program_test(credits_cp437_in_a_pipe ARGS --headless --clock 12:00:00 --charset cp437 CODE 0
  STDOUT "^\r\nsammalkuu vallitta - syd.mell.\r\nloving code by zuvo\r\n")
sammalkuu_program_test(credits_utf8_in_a_pipe ARGS --headless --clock 12:00:00 --charset=utf-8 CODE 0
  STDOUT "^\nsammalkuu vallitta - sydämellä\nloving code by zuvo\n[^\r]*tes loves kopu\n\n$")

# The settings file: where it is looked for, a bad line named by file and
# line before the run, --no-config, and a file that cannot be read. Each
# case gets its own XDG_CONFIG_HOME (or HOME) under the build directory.
set(settings ${PROJECT_BINARY_DIR}/test-settings)
file(WRITE ${settings}/bad/sammalkuu/sammalkuu.conf "# the window\nscaling = blurry\n")
file(WRITE ${settings}/good/sammalkuu/sammalkuu.conf "scaling = nearest\nvolume = -6\nfullscreen\nlinger = 0\n")
file(WRITE ${settings}/home/.config/sammalkuu/sammalkuu.conf "volume = -99\n")
file(MAKE_DIRECTORY ${settings}/unreadable/sammalkuu/sammalkuu.conf)
sammalkuu_program_test(settings_bad_line ARGS --headless --clock 12:00:00 CODE 2 ENV XDG_CONFIG_HOME=${settings}/bad
  STDERR "^sammalkuu: [^\n]*/test-settings/bad/sammalkuu/sammalkuu.conf:2: scaling wants sharp, nearest or smooth, not 'blurry'\n$")
sammalkuu_program_test(settings_left_unread ARGS --headless --clock 12:00:00 --no-config CODE 0
  ENV XDG_CONFIG_HOME=${settings}/bad STDOUT "tes loves kopu\r\n\r\n$")
sammalkuu_program_test(settings_help_despite_a_bad_line ARGS --help CODE 0 ENV XDG_CONFIG_HOME=${settings}/bad
  STDOUT "^Usage: sammalkuu")
sammalkuu_program_test(settings_under_home_by_default ARGS --headless CODE 2 UNSET XDG_CONFIG_HOME
  ENV HOME=${settings}/home STDERR "^sammalkuu: [^\n]*/test-settings/home/.config/sammalkuu/sammalkuu.conf:1: volume wants")
# Window settings in the file do not stop a headless run.
sammalkuu_program_test(settings_window_ones_headless ARGS --headless --clock 12:00:00 CODE 0
  ENV XDG_CONFIG_HOME=${settings}/good STDERR "^$")
sammalkuu_program_test(settings_unreadable ARGS --headless CODE 1 ENV XDG_CONFIG_HOME=${settings}/unreadable
  STDERR "^sammalkuu: cannot read [^\n]*sammalkuu.conf: not a regular file \\(--no-config runs without it\\)\n$")

# Another song in place of the built-in one: the whole run and its credits;
# a song that cannot be read stops before the run with one line.
sammalkuu_program_test(headless_song ARGS --headless --clock 12:00:00 --song=${PROJECT_BINARY_DIR}/assets/sammalkuu.mod
  CODE 0 STDOUT "tes loves kopu\r\n\r\n$")
sammalkuu_program_test(missing_song ARGS --headless --song ${PROJECT_BINARY_DIR}/nowhere.mod CODE 1
  STDERR "^sammalkuu: cannot read '[^\n]*nowhere.mod': No such file or directory\n$")
sammalkuu_program_test(headless_small_heap ARGS --headless --heap-kb 64 CODE 203)
# A file that is no MOD song is refused with what it is, before the run.
sammalkuu_program_test(song_that_is_text ARGS --headless --song ${PROJECT_SOURCE_DIR}/LICENSE CODE 1
  STDERR "^sammalkuu: [^\n]*/LICENSE: a text file, not a MOD song \\(this player reads ProTracker-style MOD files\\)\n$")

# The recorder's files under real processes (signals, FIFOs, two runs at
# once), each case checked by decoding what it left with the ffmpeg program.
if(TARGET sammalkuu_recorder)
  find_program(SAMMALKUU_FFMPEG ffmpeg)
  if(SAMMALKUU_FFMPEG)
    set(cases two_runs_one_name fifo_read_by_ffmpeg fifo_without_reader_then_sigterm fifo_reader_stalls
              sigint sigterm sighup sigquit second_sigint sigkill linger_sigterm file_size_limit frames_twice clip)
    # The sanitizers reserve far more address space than ulimit -v leaves.
    if(NOT SAMMALKUU_SANITIZE)
      list(APPEND cases frames_without_threads)
    endif()
    foreach(case IN LISTS cases)
      add_test(NAME program.recording.${case}
        COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/record/recording_processes.sh
          $<TARGET_FILE:sammalkuu> ${SAMMALKUU_FFMPEG} ${case})
      set_tests_properties(program.recording.${case} PROPERTIES TIMEOUT 120)
    endforeach()
    # A song whose scene never ends: runs that nobody watches still end.
    foreach(case IN ITEMS headless wav length_pass_sigterm)
      add_test(NAME program.unwatched.${case}
        COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/unwatched_runs.sh $<TARGET_FILE:sammalkuu> ${SAMMALKUU_FFMPEG} ${case})
      set_tests_properties(program.unwatched.${case} PROPERTIES TIMEOUT 120)
    endforeach()
  else()
    message(STATUS "ffmpeg not found: the recording process tests are left out")
  endif()
endif()

# The pictures measured as they come out, with ImageMagick and python3: the
# scanlines of a lossless recording decoded by ffmpeg, and on a virtual
# display the window's nearest and scanline pictures through F12.
find_program(SAMMALKUU_CONVERT convert)
find_program(SAMMALKUU_IDENTIFY identify)
find_program(SAMMALKUU_PYTHON3 python3)
if(SAMMALKUU_CONVERT AND SAMMALKUU_IDENTIFY AND SAMMALKUU_PYTHON3)
  if(TARGET sammalkuu_recorder AND SAMMALKUU_FFMPEG)
    add_test(NAME program.recording.scanlines_in_a_lossless_video
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/record/recorded_scanlines.sh $<TARGET_FILE:sammalkuu> ${SAMMALKUU_FFMPEG})
    set_tests_properties(program.recording.scanlines_in_a_lossless_video PROPERTIES TIMEOUT 180)
  endif()
  find_program(SAMMALKUU_XVFB Xvfb)
  find_program(SAMMALKUU_XDOTOOL xdotool)
  if(TARGET sammalkuu_window AND SAMMALKUU_XVFB AND SAMMALKUU_XDOTOOL)
    add_test(NAME program.window.nearest_and_scanline_pictures
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/window/window_pictures.sh $<TARGET_FILE:sammalkuu>)
    set_tests_properties(program.window.nearest_and_scanline_pictures PROPERTIES TIMEOUT 120)
  else()
    message(STATUS "Xvfb or xdotool not found: the window picture test is left out")
  endif()
endif()
if(TARGET sammalkuu_recorder AND TARGET sammalkuu_window)  # sammalkuu-mod is built
  add_test(NAME program.loads_no_window_video_or_sound_library
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/loaded_libraries.sh $<TARGET_FILE:sammalkuu>
      $<TARGET_FILE:sammalkuu-mod> ${PROJECT_BINARY_DIR}/assets/sammalkuu.mod)
endif()

# The runs above read no settings file but their own: a person's
# ~/.config/sammalkuu/sammalkuu.conf must not change what they check. A
# test that sets XDG_CONFIG_HOME itself, or unsets it, still does.
get_property(sammalkuu_program_tests DIRECTORY PROPERTY TESTS)
set_property(TEST ${sammalkuu_program_tests} APPEND PROPERTY ENVIRONMENT XDG_CONFIG_HOME=${settings}/none)
