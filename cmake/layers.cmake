# Each layer's library sees only the folders it owns and the ones that the
# libraries it links expose; the project root is on no library's include
# path. A layer's folders appear under a directory of its own in the build
# tree, as symbolic links to the sources, so that an include of a folder the
# layer does not reach is an include-path error at build time.
#
#   sammalkuu_expose(target FOLDERS platform/machine FILES platform/cpu.h)
#
# FOLDERS and FILES are paths from the project root, and keep that path in
# the include ("platform/cpu.h"). A file that does not exist yet is linked
# all the same and resolves once it is written.
function(sammalkuu_expose target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS;FILES")
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  foreach(entry IN LISTS arg_FOLDERS arg_FILES)
    set(link ${root}/${entry})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${link})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${entry} ${link} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  elseif(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
