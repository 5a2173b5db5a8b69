# The functions the start and the first frame run (cmake/first_frame_code.txt, made by
# scripts/first_frame_code.py) are linked side by side at the head of the program's code. The kernel maps
# a program's code in blocks around each page first touched: spread over the whole code, the start's few
# hundred kilobytes of functions touched nearly every block of it. Each function gets a section of its
# own, and a linker script placed before the usual code section takes the listed ones in the list's order;
# every other function keeps its usual place. Release-type builds only: the sanitizer and fuzz builds
# measure nothing of the kind.
set(QD_CODE_ORDER_SCRIPT "")
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$" AND NOT RUNNER_SANITIZE AND NOT RUNNER_FUZZ
   AND NOT RUNNER_TSAN)
  add_compile_options(-ffunction-sections)
  set(qd_order_list ${CMAKE_SOURCE_DIR}/cmake/first_frame_code.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qd_order_list})
  file(STRINGS ${qd_order_list} qd_order_names REGEX "^[A-Za-z0-9_.$]+$")
  set(qd_order_text "SECTIONS\n{\n  .text.first_frame :\n  {\n")
  foreach(n ${qd_order_names})
    string(APPEND qd_order_text "    *(.text.${n})\n")
  endforeach()
  string(APPEND qd_order_text "  }\n}\nINSERT BEFORE .text;\n")
  set(QD_CODE_ORDER_SCRIPT ${CMAKE_BINARY_DIR}/generated/first_frame_code.ld)
  file(CONFIGURE OUTPUT ${QD_CODE_ORDER_SCRIPT} CONTENT "${qd_order_text}" @ONLY)
endif()
