# Test programs: the files tests/<folder>/*_test.cpp of one folder are linked into one program,
# <folder>_tests, and each file is still one ctest entry, named <folder>_<file> as before, that runs
# the folder's program on that file's test suites only (a --gtest_filter made from the suites the file
# declares). One program per folder keeps the link steps few; one process per file keeps each file's
# tests alone in their process, as they were written.
# Files named *_gl_test.cpp need a display and carry the label "gl"; files named *_tsan_test.cpp carry
# the label "tsan" and are the ones the ThreadSanitizer build (RUNNER_TSAN) makes and runs.
find_package(GTest REQUIRED)

# Data sets published by others that tests read; inside the repository so a clone needs nothing beside it.
set(QD_TESTDATA_DIR ${CMAKE_SOURCE_DIR}/tests/data)

file(GLOB_RECURSE test_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_test.cpp)
list(FILTER test_srcs EXCLUDE REGEX "/tests/data/")
file(GLOB_RECURSE test_support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)

# Files that keep a program of their own, besides those found by their content below, and why:
# - game/game_enemies_test.cpp links the game built into the runner; the other game tests run
#   without a built-in game and must not find one.
# - engine/program_state_test.cpp compares the whole program's state with the state it had at its start:
#   no other file's tests may have run in its process before it.
set(QD_OWN_PROGRAM_TESTS game/game_enemies_test.cpp engine/program_state_test.cpp)

# Windowed runs would try the machine's sound system (ALSA, loaded and unloaded by SDL at run time, which
# the leak checker's thread walk at exit does not survive every time); tests that need a sound driver name
# their own. The tests keep the linked GL program store off (its own tests switch it on, each with a
# folder of its own): once a windowed run's programs come from saved binaries, the leak checker's walk of
# the threads' thread-local blocks at exit crashes its tracer, and leaving those blocks out of the walk
# reports what the system libraries hold there as leaks.
set(QD_TEST_ENV "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1;SDL_AUDIODRIVER=dummy;QD_NO_PROGRAM_CACHE=1;XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/cache")
set(QD_TEST_DEFS QD_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QD_TESTDATA_DIR="${QD_TESTDATA_DIR}"
    QD_BINARY_DIR="${CMAKE_BINARY_DIR}")

include(${CMAKE_CURRENT_LIST_DIR}/test_filter.cmake)

# The tests' own code is compiled without optimisation: under the sanitizers a test file's assertions
# take twice as long to compile at -O1, and the work they check runs in the libraries, which keep -O1.
# Test tables name only the fields a case sets; the rest keep their defaults on purpose.
set(QD_TEST_CODE_OPTIONS -Wno-missing-field-initializers)
if(RUNNER_SANITIZE)
  list(APPEND QD_TEST_CODE_OPTIONS -O0)
endif()
# With RUNNER_UNITY a folder's test files are compiled eight to a source: GoogleTest's templates are then
# instantiated once for eight files. File-local names must differ between the files of a folder (a clash
# shows as a "redefinition" error); a fixture in an anonymous namespace is fine.
if(RUNNER_UNITY)
  list(APPEND QD_TEST_CODE_OPTIONS -Wno-subobject-linkage)
endif()

if(test_support AND NOT RUNNER_TSAN)
  add_library(qd_test_support STATIC ${test_support})
  target_link_libraries(qd_test_support PUBLIC ${QD_TOOL_LIBS} qd_all GTest::gtest GTest::gmock)
  target_include_directories(qd_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(qd_test_support PUBLIC ${QD_TEST_DEFS})
  # GoogleTest's headers are parsed once; every test program reuses them (same flags as its own).
  target_precompile_headers(qd_test_support PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  target_compile_options(qd_test_support PRIVATE ${QD_TEST_CODE_OPTIONS})
endif()

function(qd_test_program name)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_options(${name} PRIVATE ${QD_TEST_CODE_OPTIONS})
  if(RUNNER_TSAN)
    return()
  endif()
  target_link_libraries(${name} PRIVATE qd_test_support ${QD_TOOL_LIBS} qd_all GTest::gtest_main GTest::gmock)
  target_precompile_headers(${name} REUSE_FROM qd_test_support)
  if(TARGET runner)
    add_dependencies(${name} runner)
  endif()
endfunction()

# Files compiled into one unity source share their file-local names: two helpers of one name either
# fail to compile or, worse, one file's call silently takes the other's overload. A function defined at
# the start of a line under one name in two files of a folder program stops the configuration.
function(qd_check_test_names dirname files)
  set(seen "")
  foreach(src ${files})
    file(READ ${src} text)
    string(REGEX MATCHALL "\n[A-Za-z][^\n;{}()=]*[ \t*&][A-Za-z_][A-Za-z0-9_]*\\([^\n;]*\\)[^\n;]*{" defs "${text}")
    set(names "")
    foreach(d ${defs})
      string(REGEX MATCH "([A-Za-z_][A-Za-z0-9_]*)\\(" m "${d}")
      list(APPEND names ${CMAKE_MATCH_1})
    endforeach()
    list(REMOVE_DUPLICATES names)
    get_filename_component(leaf ${src} NAME)
    foreach(n ${names})
      if(DEFINED _qd_name_${n})
        message(FATAL_ERROR "tests/${dirname}: ${leaf} and ${_qd_name_${n}} both define a function ${n}: "
                            "their folder's test program compiles them together, give one a name of its own")
      endif()
      set(_qd_name_${n} ${leaf})
    endforeach()
  endforeach()
endfunction()

# The display tests that drive or move the X server's pointer (see qd_add_file_test).
set(QD_POINTER_TESTS app_window_keypad_gl_test game_game_record_gl_test)

function(qd_add_file_test tname program src dirname filter)
  set(args "")
  if(filter)
    set(args "--gtest_filter=${filter}")
  endif()
  add_test(NAME ${tname} COMMAND ${program} ${args} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set(labels ${dirname})
  if(tname MATCHES "_gl_test$")
    list(APPEND labels gl)
  endif()
  if(tname MATCHES "_tsan_test$")
    list(APPEND labels tsan)
  endif()
  set_tests_properties(${tname} PROPERTIES LABELS "${labels}" TIMEOUT 600 ENVIRONMENT "${QD_TEST_ENV}")
  # The display tests run side by side on one X server, which has one pointer: a test that moves it
  # (a recording keeps it at the screen's corner) would send crossing events through another's window
  # while that one drives its pointer. The tests that use the pointer take turns.
  if(tname IN_LIST QD_POINTER_TESTS)
    set_tests_properties(${tname} PROPERTIES RESOURCE_LOCK display_pointer)
  endif()
endfunction()

# Sort the files into folders; a file whose suites another file of its folder also declares keeps a
# program of its own (in one program, two fixtures of one suite name are an error).
set(test_dirs "")
foreach(src ${test_srcs})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${src})
  get_filename_component(dir ${rel} DIRECTORY)
  get_filename_component(stem ${rel} NAME_WE)
  string(REPLACE "/" "_" dirname "${dir}")
  set(tname "${dirname}_${stem}")
  # A new suite in a file changes its filter: cmake reads the file again when it changes.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
  if(RUNNER_TSAN)
    # ThreadSanitizer: only the threaded tests, each its own program, linking the library of its folder
    # (and the test support only when it includes it), so that only what runs threads is built.
    if(NOT stem MATCHES "_tsan_test$")
      continue()
    endif()
    add_executable(${tname} ${src})
    qd_test_program(${tname})
    target_include_directories(${tname} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(${tname} PRIVATE ${QD_TEST_DEFS})
    qd_layer_target(${dir} layer_lib)
    if(NOT TARGET ${layer_lib})
      set(layer_lib qd_all)
    endif()
    # The test support is linked whenever there is one: a folder's own test helpers include it too.
    if(test_support)
      if(NOT TARGET qd_tsan_test_support)
        add_library(qd_tsan_test_support STATIC ${test_support})
        target_link_libraries(qd_tsan_test_support PUBLIC qd_all GTest::gtest GTest::gmock)
        target_include_directories(qd_tsan_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
        target_compile_options(qd_tsan_test_support PRIVATE ${QD_TEST_CODE_OPTIONS})
      endif()
      target_link_libraries(${tname} PRIVATE qd_tsan_test_support)
    endif()
    target_link_libraries(${tname} PRIVATE ${layer_lib} GTest::gtest_main GTest::gmock)
    list(APPEND QD_TSAN_TESTS ${tname})
    qd_add_file_test(${tname} ${tname} ${src} ${dirname} "")
    continue()
  endif()
  # A file that defines a process-wide hook (the sanitizers' default options or suppressions, its own
  # main) keeps a program of its own: two such definitions cannot share one program.
  file(READ ${src} text)
  if(rel IN_LIST QD_OWN_PROGRAM_TESTS OR text MATCHES "__(lsan|asan|ubsan|tsan)_default_[a-z_]+[ \t]*\\(" OR
     text MATCHES "int[ \t]+main[ \t]*\\(")
    add_executable(${tname} ${src})
    qd_test_program(${tname})
    qd_add_file_test(${tname} ${tname} ${src} ${dirname} "")
    continue()
  endif()
  qd_test_filter(${src} filter suites)
  if(NOT filter)
    message(FATAL_ERROR "${rel}: no TEST, TEST_F or TEST_P found; its ctest would run nothing")
  endif()
  string(MAKE_C_IDENTIFIER "${dirname}" key)
  list(APPEND test_dirs ${key})
  list(APPEND QD_TDIR_${key}_files ${src})
  set(QD_TDIR_${key}_name ${dirname})
  set(QD_TFILE_${tname}_filter "${filter}")
  foreach(s ${suites})
    list(APPEND QD_TDIR_${key}_suites_${s} ${tname})
  endforeach()
  set(QD_TFILE_${tname}_suites ${suites})
endforeach()
list(REMOVE_DUPLICATES test_dirs)

foreach(key ${test_dirs})
  set(dirname ${QD_TDIR_${key}_name})
  set(program ${dirname}_tests)
  set(shared "")
  foreach(src ${QD_TDIR_${key}_files})
    get_filename_component(stem ${src} NAME_WE)
    set(tname "${dirname}_${stem}")
    set(alone FALSE)
    foreach(s ${QD_TFILE_${tname}_suites})
      list(LENGTH QD_TDIR_${key}_suites_${s} n)
      if(n GREATER 1)
        set(alone TRUE)
      endif()
    endforeach()
    if(alone)
      message(STATUS "${tname}: a suite name it shares with another file of tests/${dirname} keeps it apart")
      add_executable(${tname} ${src})
      qd_test_program(${tname})
      qd_add_file_test(${tname} ${tname} ${src} ${dirname} "")
    else()
      list(APPEND shared ${src})
      qd_add_file_test(${tname} ${program} ${src} ${dirname} "${QD_TFILE_${tname}_filter}")
    endif()
  endforeach()
  if(shared)
    add_executable(${program} ${shared})
    qd_test_program(${program})
    qd_check_test_names(${dirname} "${shared}")
    if(RUNNER_UNITY)
      set_target_properties(${program} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    endif()
  endif()
endforeach()

# The window pace test measures 60 steps a second of wall time: it runs alone, so that the display tests
# running beside it do not take the processors its frames need.
if(TEST app_window_pace_gl_test)
  set_tests_properties(app_window_pace_gl_test PROPERTIES RUN_SERIAL TRUE)
endif()
# The flood cases check that a flooded game's steps go on every second and that SIGTERM is answered
# within one: they run alone too, so that the tests beside them do not take the processors it steps on.
if(TEST e2e_net_flood_test)
  set_tests_properties(e2e_net_flood_test PROPERTIES RUN_SERIAL TRUE)
endif()

if(RUNNER_TSAN)
  add_custom_target(tsan_tests DEPENDS ${QD_TSAN_TESTS})
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/dll_echo.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/steam_fake.cmake)
if(TARGET io_tests)
  add_dependencies(io_tests qd_dll_echo qd_steam_fake qd_steam_fake_partial)
  # The extraction tests make their archives with libzip, which the program itself only loads.
  find_library(QD_LIBZIP zip REQUIRED)
  target_link_libraries(io_tests PRIVATE ${QD_LIBZIP})
endif()

# End-to-end cases: each folder tests/e2e/<case>/ with a game.txt is one ctest (label e2e) that packs
# the game with the packer program and runs the runner program on it (tests/e2e/README.md); one with
# embedded.txt runs the game built into the runner. Each case works in its own folder, so they run in
# parallel (ctest -j).
add_executable(e2e_case ${CMAKE_SOURCE_DIR}/tests/e2e/driver/e2e_case.cpp)
set_target_properties(e2e_case PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(e2e_case PRIVATE PNG::PNG)
add_dependencies(e2e_case runner packer iorecord qd_dll_echo qd_steam_fake)
# The Ogg stream the e2e cases copy beside their game (copies.txt): a one-second tone written by sox and
# encoded by oggenc (vorbis-tools) in the test tree.
set(QD_E2E_TONE ${CMAKE_BINARY_DIR}/tests/tone_1s.ogg)
add_custom_command(OUTPUT ${QD_E2E_TONE}
  COMMAND sox -n -r 44100 -c 1 -b 16 ${CMAKE_BINARY_DIR}/tests/tone_1s.wav synth 1 sine 440
  COMMAND oggenc -Q -o ${QD_E2E_TONE} ${CMAKE_BINARY_DIR}/tests/tone_1s.wav
  VERBATIM)
add_custom_target(e2e_ogg_tone DEPENDS ${QD_E2E_TONE})
add_dependencies(e2e_case e2e_ogg_tone)
file(GLOB e2e_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*)
foreach(dir ${e2e_dirs})
  if(IS_DIRECTORY ${dir} AND (EXISTS ${dir}/game.txt OR EXISTS ${dir}/embedded.txt))
    get_filename_component(case ${dir} NAME)
    add_test(NAME e2e_${case}
      COMMAND e2e_case $<TARGET_FILE:packer> $<TARGET_FILE:runner> ${dir} ${CMAKE_BINARY_DIR}/e2e/${case})
    set_tests_properties(e2e_${case} PROPERTIES LABELS e2e TIMEOUT 300 SKIP_RETURN_CODE 77
      ENVIRONMENT "${QD_TEST_ENV}")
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

# The interpreter built by clang as well as gcc: the core library and the core tests that need nothing
# above it, built by clang in a project of their own (tests/core/clang) under core_clang/ and run there.
# Its build goes through ccache like this one's; --build-noclean keeps it incremental.
find_program(QD_CLANG clang)
find_program(QD_CLANGXX clang++)
if(NOT QD_CLANG OR NOT QD_CLANGXX)
  message(FATAL_ERROR "The test build needs clang and clang++ (scripts/setup.sh installs them)")
endif()
add_test(NAME core_clang
  COMMAND ${CMAKE_CTEST_COMMAND} --build-and-test ${CMAKE_SOURCE_DIR}/tests/core/clang ${CMAKE_BINARY_DIR}/core_clang
          --build-generator ${CMAKE_GENERATOR} --build-noclean
          --build-options -DCMAKE_C_COMPILER=${QD_CLANG} -DCMAKE_CXX_COMPILER=${QD_CLANGXX} -DCMAKE_BUILD_TYPE=Debug
          --test-command ${CMAKE_CTEST_COMMAND} --output-on-failure -j2)
set_tests_properties(core_clang PROPERTIES LABELS "core;clang" TIMEOUT 1200)
