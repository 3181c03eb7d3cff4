# The layers as the compiler sees them: a one-line source that includes one
# header, checked against one layer's include path. An include of a layer
# above, or of the machine from the system, must not compile; the includes
# that each layer is meant to have must.
function(sammalkuu_layer_case name library header expect)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/layer_cases/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
  add_test(NAME layers.${name}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only
            "-I$<JOIN:$<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>,;-I>" ${source}
    COMMAND_EXPAND_LISTS)
  if(expect STREQUAL "FAILS")
    # Refused for the include path alone: a header that fails to compile for
    # another reason, or that no longer exists, proves nothing.
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${header})
      message(FATAL_ERROR "layers.${name}: ${header} does not exist")
    endif()
    set_tests_properties(layers.${name} PROPERTIES
      PASS_REGULAR_EXPRESSION "${header}: No such file or directory|'${header}' file not found")
  endif()
endfunction()

sammalkuu_layer_case(machine_includes_the_platform sammalkuu_machine platform/cpu.h FAILS)
sammalkuu_layer_case(driver_includes_the_machine sammalkuu_driver platform/machine/machine.h FAILS)
sammalkuu_layer_case(demo_includes_the_machine sammalkuu_demo platform/machine/machine.h FAILS)
sammalkuu_layer_case(demo_includes_a_host sammalkuu_demo host/core/options.h FAILS)
sammalkuu_layer_case(assets_include_the_player sammalkuu_assets player/sequencer.h FAILS)
# The system's layers, one way: the driver knows no loader but its records,
# no player and no presentation; the loader no player; the player no
# presentation.
sammalkuu_layer_case(driver_includes_the_loader sammalkuu_driver modload/module_header.h FAILS)
sammalkuu_layer_case(driver_includes_the_player sammalkuu_driver player/sequencer.h FAILS)
sammalkuu_layer_case(driver_includes_the_demo sammalkuu_driver demo/screen.h FAILS)
sammalkuu_layer_case(song_records_include_the_driver sammalkuu_song_records gus/gf1.h FAILS)
sammalkuu_layer_case(loader_includes_the_player sammalkuu_loader player/player_state.h FAILS)
sammalkuu_layer_case(player_includes_the_demo sammalkuu_player demo/screen.h FAILS)
sammalkuu_layer_case(host_core_includes_the_recorder sammalkuu_host_core host/record/media_writer.h FAILS)
sammalkuu_layer_case(demo_includes_the_song_player sammalkuu_demo modplay/modplay.h FAILS)
# The tests' in-memory host is no part of a program.
sammalkuu_layer_case(host_core_includes_the_memory_host sammalkuu_host_core host/memory/memory_host.h FAILS)
sammalkuu_layer_case(driver_includes_the_platform sammalkuu_driver platform/dos.h BUILDS)
sammalkuu_layer_case(driver_includes_the_song_records sammalkuu_driver modload/song_records.h BUILDS)
sammalkuu_layer_case(loader_includes_the_driver sammalkuu_loader gus/sample_memory.h BUILDS)
sammalkuu_layer_case(player_includes_the_period_table sammalkuu_player modload/period_table.h BUILDS)
sammalkuu_layer_case(demo_includes_the_player sammalkuu_demo player/player_clock.h BUILDS)
sammalkuu_layer_case(song_player_includes_the_demo sammalkuu_modplay demo/program_image.h BUILDS)
sammalkuu_layer_case(host_core_includes_the_machine sammalkuu_host_core platform/machine/machine.h BUILDS)
sammalkuu_layer_case(host_core_includes_the_system sammalkuu_host_core demo/demo_sequence.h BUILDS)
if(TARGET sammalkuu_recorder AND TARGET sammalkuu_window)
  sammalkuu_layer_case(recorder_includes_the_window sammalkuu_recorder host/window/video_out.h FAILS)
endif()
