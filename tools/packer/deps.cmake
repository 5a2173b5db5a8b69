# The packer assembles the .asm sources of code entries.
target_link_libraries(${QD_TOOL_LIB} PUBLIC qd_tool_bytecode)

# The names the packer checks a game's code against come from the runner's own registrations:
# tools/builtin_list makes the list at build time (rewriting it only when it changes) and the packer
# compiles it in. The packer itself links none of the runner's registrations.
set(builtin_list_dir ${CMAKE_BINARY_DIR}/generated/builtin_list)
file(MAKE_DIRECTORY ${builtin_list_dir})
add_custom_command(
  OUTPUT ${builtin_list_dir}/builtin_list.stamp
  BYPRODUCTS ${builtin_list_dir}/builtin_list.inc
  COMMAND ${CMAKE_COMMAND} -E make_directory ${builtin_list_dir}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:builtin_list>
          ${builtin_list_dir}/builtin_list.inc
  COMMAND ${CMAKE_COMMAND} -E touch ${builtin_list_dir}/builtin_list.stamp
  DEPENDS builtin_list
  WORKING_DIRECTORY ${builtin_list_dir}
  COMMENT "Listing the runner's built-in names for the packer"
  VERBATIM)
target_sources(${QD_TOOL_LIB} PRIVATE ${builtin_list_dir}/builtin_list.stamp ${builtin_list_dir}/builtin_list.inc)
target_include_directories(${QD_TOOL_LIB} PRIVATE ${CMAKE_BINARY_DIR}/generated)
