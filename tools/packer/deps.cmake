# The packer assembles the .asm sources of code entries.
target_link_libraries(${QD_TOOL_LIB} PUBLIC qd_tool_bytecode)
