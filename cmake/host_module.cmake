# A shared module that a program opens only when a run asks for it
# (host/core/host_module.h): built into build/modules as NAME.so, with only
# its entry points visible and only the libraries it uses recorded.
#
#   sammalkuu_add_module(target NAME sammalkuu-window SOURCES window_module.cpp)
function(sammalkuu_add_module target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "NAME" "SOURCES")
  add_library(${target} MODULE ${arg_SOURCES})
  target_compile_options(${target} PRIVATE ${SAMMALKUU_WARNINGS})
  target_link_options(${target} PRIVATE -Wl,--as-needed)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${arg_NAME} PREFIX ""
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${SAMMALKUU_BUILD_MODULE_DIR})
endfunction()
