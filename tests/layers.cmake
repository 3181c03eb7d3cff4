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
    set_tests_properties(layers.${name} PROPERTIES WILL_FAIL TRUE)
  endif()
endfunction()

sammalkuu_layer_case(machine_includes_the_platform sammalkuu_machine platform/cpu.h FAILS)
sammalkuu_layer_case(system_includes_the_machine sammalkuu_system platform/machine/machine.h FAILS)
sammalkuu_layer_case(system_includes_a_host sammalkuu_system host/core/options.h FAILS)
sammalkuu_layer_case(assets_include_the_player sammalkuu_assets player/sequencer.h FAILS)
sammalkuu_layer_case(host_core_includes_the_recorder sammalkuu_host_core host/record/media_writer.h FAILS)
sammalkuu_layer_case(system_includes_the_platform sammalkuu_system platform/dos.h BUILDS)
sammalkuu_layer_case(host_core_includes_the_machine sammalkuu_host_core platform/machine/machine.h BUILDS)
sammalkuu_layer_case(host_core_includes_the_system sammalkuu_host_core demo/demo_sequence.h BUILDS)
if(TARGET sammalkuu_recorder AND TARGET sammalkuu_window)
  sammalkuu_layer_case(recorder_includes_the_window sammalkuu_recorder host/window/video_out.h FAILS)
endif()
