if(TARGET qd_dll_echo)
  return()
endif()
# A shared object with echo functions of every accepted native-call shape (tests/io/dll_echo/), for the
# native-call tests, their bench and the e2e cases that ship it beside their game (copies.txt). It is plain C without
# the sanitizers (the runner calls it through pointers of other types, as a game's library would be
# called); its decorated names "_name@bytes" are written into it after the link by elf_decorate, since the
# ELF linkers read '@' as a symbol version (a SysV hash table only, which the tool rebuilds).
add_executable(elf_decorate ${CMAKE_SOURCE_DIR}/tests/io/dll_echo/elf_decorate.cpp)
add_library(qd_dll_echo MODULE ${CMAKE_SOURCE_DIR}/tests/io/dll_echo/echo_library.c)
set_target_properties(qd_dll_echo PROPERTIES PREFIX "" OUTPUT_NAME dll_echo
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests COMPILE_OPTIONS "-O1;-Wall;-Wextra"
  LINK_OPTIONS "-Wl,--hash-style=sysv")
add_custom_command(TARGET qd_dll_echo POST_BUILD COMMAND elf_decorate $<TARGET_FILE:qd_dll_echo>)
