# The Unicode character table of core (src/core/js_chars.cpp includes it), generated at build time from
# Debian's unicode-data (scripts/setup.sh installs it) by a program of its own: it cannot link the
# libraries it is part of. qd_unicode_table(<library> <source root>) gives the library the table.
set(QD_UNICODE_DATA_DIR /usr/share/unicode CACHE PATH "folder holding UnicodeData.txt and DerivedAge.txt")
function(qd_unicode_table lib root)
  if(NOT EXISTS ${QD_UNICODE_DATA_DIR}/UnicodeData.txt OR NOT EXISTS ${QD_UNICODE_DATA_DIR}/DerivedAge.txt)
    message(FATAL_ERROR "UnicodeData.txt and DerivedAge.txt are needed in ${QD_UNICODE_DATA_DIR}: run scripts/setup.sh (Debian unicode-data)")
  endif()
  if(NOT TARGET generate_unicode_table)
    add_executable(generate_unicode_table ${root}/tools/unicode_table/generate_unicode_table.cpp)
    set_target_properties(generate_unicode_table PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
    set(out ${CMAKE_BINARY_DIR}/generated/unicode_table.inc)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
      COMMAND generate_unicode_table ${QD_UNICODE_DATA_DIR}/UnicodeData.txt ${QD_UNICODE_DATA_DIR}/DerivedAge.txt ${out}
      DEPENDS generate_unicode_table ${QD_UNICODE_DATA_DIR}/UnicodeData.txt ${QD_UNICODE_DATA_DIR}/DerivedAge.txt
      COMMENT "Generating the Unicode character table")
    add_custom_target(unicode_table DEPENDS ${out})
  endif()
  add_dependencies(${lib} unicode_table)
  target_include_directories(${lib} PRIVATE ${CMAKE_BINARY_DIR}/generated)
endfunction()
