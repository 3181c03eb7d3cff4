# The installed files, from a scratch `cmake --install` of this build: each
# case of installed_files_test.sh needs the programs named beside it.
set(SAMMALKUU_PACKAGING_CASES
  "files|od"
  "man|man mandoc lexgrog"
  "bash|bash"
  "zsh|zsh"
  "desktop|desktop-file-validate appstreamcli"
  "in_step|bash zsh"
  "deb|cpack dpkg-deb dpkg-shlibdeps")
set(with_mod 0)
if(TARGET sammalkuu-mod)
  set(with_mod 1)
else()
  list(REMOVE_ITEM SAMMALKUU_PACKAGING_CASES "desktop|desktop-file-validate appstreamcli")
endif()
foreach(entry IN LISTS SAMMALKUU_PACKAGING_CASES)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 case)
  list(GET entry 1 tools)
  string(REPLACE " " ";" tools "${tools}")
  set(missing)
  foreach(tool IN LISTS tools)
    find_program(SAMMALKUU_TOOL_${tool} ${tool})
    if(NOT SAMMALKUU_TOOL_${tool})
      list(APPEND missing ${tool})
    endif()
  endforeach()
  if(missing)
    message(STATUS "packaging.${case} left out: ${missing} not found (scripts/setup-debian.sh installs them)")
    continue()
  endif()
  add_test(NAME packaging.${case}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/installed_files_test.sh ${PROJECT_BINARY_DIR} ${case} ${with_mod})
  set_tests_properties(packaging.${case} PROPERTIES TIMEOUT 120)
endforeach()
