# The fuzz harnesses of tests/fuzz/: one program per tests/fuzz/<name>_fuzz.cpp.
#
# In the fuzz build (RUNNER_FUZZ, clang: `make fuzz`, build/fuzz) each harness is a libFuzzer program
# fuzz_<name>. In the test build (RUNNER_TESTS) each is linked with replay_main.cpp instead as
# fuzz_<name>_replay, and one ctest per harness (label fuzz) feeds it its seed corpus and its kept
# reproducers (tests/fuzz/reproducers/<name>/) once under the test build's sanitizers.
#
# Seed corpora are made at build time by the project's own writers (tests/fuzz/make_seeds.sh: the
# packer packs the e2e games, the recorder writes their recordings, the runner's game_save and the
# data-structure writers write saves and texts) into <build>/fuzz_seeds/; small seeds made the same
# way are committed under tests/fuzz/seeds/<name>/.

# The seed folders of each harness: a folder of <build>/fuzz_seeds/ (empty: none) and its committed seeds.
set(QD_FUZZ_SEEDS_startup games)
set(QD_FUZZ_SEEDS_startup_run games)
set(QD_FUZZ_SEEDS_save save)
set(QD_FUZZ_SEEDS_recording recording)
set(QD_FUZZ_SEEDS_ds_text ds_text)
set(QD_FUZZ_SEEDS_ini ini)
set(QD_FUZZ_SEEDS_image image)
set(QD_FUZZ_SEEDS_font font)
set(QD_FUZZ_SEEDS_pad_mapping pad_mapping)
set(QD_FUZZ_SEEDS_builtins "")
set(QD_FUZZ_SEEDS_buffer "")
set(QD_FUZZ_SEEDS_json "")
set(QD_FUZZ_SEEDS_text_file "")
set(QD_FUZZ_SEEDS_net "")
set(QD_FUZZ_SEEDS_physics_particles "")
set(QD_FUZZ_SEEDS_extn games)
set(QD_FUZZ_SEEDS_audio_assets games)
set(QD_FUZZ_SEEDS_model "")
set(QD_FUZZ_SEEDS_ogg "")
set(QD_FUZZ_SEEDS_steam_results "")
set(QD_FUZZ_SEEDS_vector vector)

set(QD_FUZZ_DIR ${CMAKE_SOURCE_DIR}/tests/fuzz)
set(QD_FUZZ_SEED_OUT ${CMAKE_BINARY_DIR}/fuzz_seeds)
set(QD_FUZZ_TESTDATA ${CMAKE_SOURCE_DIR}/tests/data)

# The seeds: remade when a game, a recording or a tool changes.
file(GLOB QD_FUZZ_SEED_INPUTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*/game.txt
     ${CMAKE_SOURCE_DIR}/tests/e2e/*/*.asm ${CMAKE_SOURCE_DIR}/tests/e2e/*/recording.txt
     ${QD_FUZZ_DIR}/seeds/*/*.txt ${QD_FUZZ_DIR}/seeds/*/*.asm ${QD_FUZZ_DIR}/vector_seeds/*.txt
     ${CMAKE_SOURCE_DIR}/tests/e2e/*/vector.txt)
add_custom_command(OUTPUT ${QD_FUZZ_SEED_OUT}/stamp
  COMMAND ${QD_FUZZ_DIR}/make_seeds.sh $<TARGET_FILE:packer> $<TARGET_FILE:iorecord> $<TARGET_FILE:runner>
          ${CMAKE_SOURCE_DIR} ${QD_FUZZ_TESTDATA} ${QD_FUZZ_SEED_OUT}
  DEPENDS packer iorecord runner ${QD_FUZZ_DIR}/make_seeds.sh ${QD_FUZZ_SEED_INPUTS}
  COMMENT "Making the fuzz seed corpora" VERBATIM)
add_custom_target(fuzz_seeds ALL DEPENDS ${QD_FUZZ_SEED_OUT}/stamp)

# An object library: the exit wrappers must be linked into every harness, called or not.
add_library(qd_fuzz_support OBJECT ${QD_FUZZ_DIR}/fuzz_support.cpp)
target_include_directories(qd_fuzz_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(qd_fuzz_support PRIVATE QD_FUZZ_SEED_DIR="${QD_FUZZ_SEED_OUT}")
# The code under test ends the process through exit and _Exit; the harness catches both.
target_link_libraries(qd_fuzz_support PUBLIC qd_app qd_all -Wl,--wrap=exit -Wl,--wrap=_Exit)

file(GLOB QD_FUZZ_HARNESSES CONFIGURE_DEPENDS ${QD_FUZZ_DIR}/*_fuzz.cpp)
set(QD_FUZZ_NAMES "")
foreach(src ${QD_FUZZ_HARNESSES})
  get_filename_component(stem ${src} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name ${stem})
  list(APPEND QD_FUZZ_NAMES ${name})
  set(corpora "")
  if(QD_FUZZ_SEEDS_${name})
    list(APPEND corpora ${QD_FUZZ_SEED_OUT}/${QD_FUZZ_SEEDS_${name}})
  endif()
  list(APPEND corpora ${QD_FUZZ_DIR}/seeds/${name} ${QD_FUZZ_DIR}/reproducers/${name})
  # What `make fuzz` gives the harness beside its own corpus (tests/fuzz/run_fuzzers.sh): one folder a
  # line, so that a folder's name may hold any character but a line end. Written by the test build too,
  # whose run_fuzzers test reads it.
  list(JOIN corpora "\n" corpora_lines)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${name}.corpora "${corpora_lines}\n")
  if(RUNNER_FUZZ)
    add_executable(fuzz_${name} ${src})
    target_link_libraries(fuzz_${name} PRIVATE qd_fuzz_support)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(fuzz_${name} fuzz_seeds)
  else()
    add_executable(fuzz_${name}_replay ${src} ${QD_FUZZ_DIR}/replay_main.cpp)
    target_link_libraries(fuzz_${name}_replay PRIVATE qd_fuzz_support)
    set_target_properties(fuzz_${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_dependencies(fuzz_${name}_replay fuzz_seeds)
    add_test(NAME fuzz_${name} COMMAND fuzz_${name}_replay ${corpora} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    # An input whose run the harness cut short at an exit leaves what that run held: leaks are not
    # checked here (every other sanitizer check is).
    set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz TIMEOUT 300
      ENVIRONMENT "QD_TEST=1;ASAN_OPTIONS=detect_leaks=0:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")
  endif()
endforeach()

if(NOT RUNNER_FUZZ)
  # `make fuzz` hands every harness its seed folders and reproducers (the corpus lists above).
  add_test(NAME fuzz_runner_corpora
    COMMAND ${QD_FUZZ_DIR}/run_fuzzers_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  set_tests_properties(fuzz_runner_corpora PROPERTIES LABELS fuzz TIMEOUT 300)
  # Damaged copies of the e2e games run by the runner program: a seeded sample of 50 in every test run.
  add_executable(damaged_games ${QD_FUZZ_DIR}/damaged_games.cpp)
  set_target_properties(damaged_games PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(damaged_games runner packer)
  add_test(NAME fuzz_damaged_games
    COMMAND damaged_games $<TARGET_FILE:packer> $<TARGET_FILE:runner> ${CMAKE_SOURCE_DIR}/tests/e2e
            ${CMAKE_BINARY_DIR}/damaged_games 50 40 2)
  set_tests_properties(fuzz_damaged_games PROPERTIES LABELS fuzz TIMEOUT 900
    ENVIRONMENT "QD_TEST=1;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")
endif()
