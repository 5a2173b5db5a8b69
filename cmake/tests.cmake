# One test program per tests/<folder>/<name>_test.cpp, one ctest entry each.
# Files named *_gl_test.cpp need a display and carry the label "gl".
find_package(GTest REQUIRED)

# Test data lives beside the project: ../shared/testdata from the project root.
get_filename_component(QD_TESTDATA_DIR "${CMAKE_SOURCE_DIR}/../shared/testdata" ABSOLUTE)

file(GLOB_RECURSE test_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_test.cpp)
file(GLOB_RECURSE test_support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
if(test_support)
  add_library(qd_test_support STATIC ${test_support})
  target_link_libraries(qd_test_support PUBLIC qd_all GTest::gtest)
  target_include_directories(qd_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
endif()

foreach(src ${test_srcs})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${src})
  get_filename_component(dir ${rel} DIRECTORY)
  get_filename_component(stem ${rel} NAME_WE)
  string(REPLACE "/" "_" dirname "${dir}")
  set(tname "${dirname}_${stem}")
  add_executable(${tname} ${src})
  target_include_directories(${tname} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${tname} PRIVATE
    QD_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QD_TESTDATA_DIR="${QD_TESTDATA_DIR}"
    QD_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(test_support)
    target_link_libraries(${tname} PRIVATE qd_test_support)
  endif()
  target_link_libraries(${tname} PRIVATE ${QD_TOOL_LIBS} qd_all GTest::gtest_main GTest::gmock)
  set_target_properties(${tname} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(TARGET runner)
    add_dependencies(${tname} runner)
  endif()
  add_test(NAME ${tname} COMMAND ${tname} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set(labels ${dirname})
  if(stem MATCHES "_gl_test$")
    list(APPEND labels gl)
  endif()
  # Files named *_tsan_test.cpp are the ones `make tsan` runs under ThreadSanitizer.
  if(stem MATCHES "_tsan_test$")
    list(APPEND labels tsan)
  endif()
  set_tests_properties(${tname} PROPERTIES LABELS "${labels}" TIMEOUT 600
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")
endforeach()

# End-to-end cases: each folder tests/e2e/<case>/ with a game.txt is one ctest (label e2e) that packs
# the game with the packer program and runs the runner program on it (tests/e2e/README.md); one with
# embedded.txt runs the game built into the runner.
add_executable(e2e_case ${CMAKE_SOURCE_DIR}/tests/e2e/driver/e2e_case.cpp)
set_target_properties(e2e_case PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(e2e_case PRIVATE PNG::PNG)
add_dependencies(e2e_case runner packer iorecord)
file(GLOB e2e_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*)
foreach(dir ${e2e_dirs})
  if(IS_DIRECTORY ${dir} AND (EXISTS ${dir}/game.txt OR EXISTS ${dir}/embedded.txt))
    get_filename_component(case ${dir} NAME)
    add_test(NAME e2e_${case}
      COMMAND e2e_case $<TARGET_FILE:packer> $<TARGET_FILE:runner> ${dir} ${CMAKE_BINARY_DIR}/e2e/${case})
    set_tests_properties(e2e_${case} PROPERTIES LABELS e2e TIMEOUT 300 SKIP_RETURN_CODE 77
      ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")
    # A case compared with a golden image draws in a window: it runs in the display pass too.
    if(EXISTS ${dir}/golden.png)
      set_tests_properties(e2e_${case} PROPERTIES LABELS "e2e;gl")
    endif()
  endif()
endforeach()
# The enemies' tests also start the game built into the program, as the runner does.
if(TARGET game_game_enemies_test AND TARGET qd_game_asset)
  target_link_libraries(game_game_enemies_test PRIVATE qd_game_asset)
endif()
