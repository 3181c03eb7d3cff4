# The layers as the compiler sees them: a one-line source that includes one
# header, checked against one layer's include path. An include of a layer
# above, or of the machine from the system, must not compile; the includes
# that each layer is meant to have must. Each case is a test named
# layers.LIBRARY.refuses.HEADER or layers.LIBRARY.takes.HEADER.
function(sammalkuu_layer_case library verb header)
  string(MAKE_C_IDENTIFIER "${library}_${verb}_${header}" file)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/layer_cases/${file}.cpp)
  set(name layers.${library}.${verb}.${header})
  file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
  add_test(NAME ${name}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only
            "-I$<JOIN:$<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>,;-I>" ${source}
    COMMAND_EXPAND_LISTS)
  if(verb STREQUAL "refuses")
    # Refused for the include path alone: a header that fails to compile for
    # another reason, or that does not exist, proves nothing.
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${header})
      message(FATAL_ERROR "${name}: ${header} does not exist")
    endif()
    set_tests_properties(${name} PROPERTIES
      PASS_REGULAR_EXPRESSION "${header}: No such file or directory|'${header}' file not found")
  endif()
endfunction()

# sammalkuu_layers(LIBRARY refuses HEADER... takes HEADER...)
function(sammalkuu_layers library)
  set(verb "")
  foreach(word IN LISTS ARGN)
    if(word STREQUAL "refuses" OR word STREQUAL "takes")
      set(verb ${word})
    else()
      sammalkuu_layer_case(${library} ${verb} ${word})
    endif()
  endforeach()
endfunction()

sammalkuu_layers(sammalkuu_machine refuses platform/cpu.h)
# The system's layers, one way: the driver knows of the loader only the
# records it reads, and no player or presentation; the loader knows no
# player, the player no presentation, the presentation no song player; none
# of them the machine or a host.
sammalkuu_layers(sammalkuu_song_records refuses gus/gf1.h platform/dos.h)
sammalkuu_layers(sammalkuu_driver
  refuses platform/machine/machine.h modload/module_header.h player/sequencer.h demo/screen.h
  takes platform/dos.h modload/song_records.h modload/memory_stream.h)
sammalkuu_layers(sammalkuu_loader refuses player/player_state.h takes gus/sample_memory.h)
sammalkuu_layers(sammalkuu_player refuses demo/screen.h takes modload/period_table.h gus/voice.h)
sammalkuu_layers(sammalkuu_demo
  refuses platform/machine/machine.h host/core/options.h modplay/modplay.h
  takes player/player_clock.h assets/embedded_assets.h)
sammalkuu_layers(sammalkuu_modplay refuses host/core/song_session.h takes demo/program_image.h)
sammalkuu_layers(sammalkuu_assets refuses player/sequencer.h)
# The host core sees the system and the machine, not the hosts above it nor
# the tests' in-memory host, which is no part of a program.
sammalkuu_layers(sammalkuu_host_core
  refuses host/record/media_writer.h host/memory/memory_host.h
  takes platform/machine/machine.h modplay/modplay.h)
if(TARGET sammalkuu_recorder AND TARGET sammalkuu_window)
  sammalkuu_layers(sammalkuu_recorder refuses host/window/video_out.h)
endif()
