# One Google Benchmark program per bench/<name>.cpp; peers (plain programs) under bench/peers/.
find_package(benchmark REQUIRED)
# Box2D's dynamic tree is the peer of the collision tree's queries.
find_library(QD_BOX2D_LIB box2d)
file(GLOB bench_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
foreach(src ${bench_srcs})
  get_filename_component(stem ${src} NAME_WE)
  add_executable(bench_${stem} ${src})
  target_link_libraries(bench_${stem} PRIVATE ${QD_TOOL_LIBS} qd_all benchmark::benchmark_main)
  # Header-only test helpers (tests/support) that a bench shares with the tests.
  target_include_directories(bench_${stem} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(bench_${stem} PRIVATE QD_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QD_BINARY_DIR="${CMAKE_BINARY_DIR}"
    QD_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  if(QD_BOX2D_LIB)
    target_link_libraries(bench_${stem} PRIVATE ${QD_BOX2D_LIB})
  endif()
  set_target_properties(bench_${stem} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endforeach()
# The native-call bench calls the test tree's echo library.
include(${CMAKE_CURRENT_LIST_DIR}/dll_echo.cmake)
if(TARGET bench_extension_bench)
  add_dependencies(bench_extension_bench qd_dll_echo)
endif()
# The Steam bench pumps the test tree's fake Steam library.
include(${CMAKE_CURRENT_LIST_DIR}/steam_fake.cmake)
if(TARGET bench_steam_bench)
  add_dependencies(bench_steam_bench qd_steam_fake)
endif()
# The built-in game's bench runs the game embedded in it, as the runner program does.
if(TARGET bench_game_bench AND TARGET qd_game_asset)
  target_link_libraries(bench_game_bench PRIVATE qd_game_asset)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/bench/peers/CMakeLists.txt)
  add_subdirectory(bench/peers)
endif()
# The built-in game's benches run the asset file that the runner embeds.
if(TARGET bench_game_boss_bench AND TARGET qd_game_asset)
  target_link_libraries(bench_game_boss_bench PRIVATE qd_game_asset)
endif()
# OpenAL Soft, rendering through its loopback device, is the peer of the mixer bench (libopenal-dev).
find_library(QD_OPENAL_LIB openal)
if(TARGET bench_mixer_bench AND QD_OPENAL_LIB)
  target_sources(bench_mixer_bench PRIVATE ${CMAKE_SOURCE_DIR}/bench/peers/openal_loopback.cpp)
  target_link_libraries(bench_mixer_bench PRIVATE ${QD_OPENAL_LIB})
  target_compile_definitions(bench_mixer_bench PRIVATE QD_OPENAL_PEER=1)
endif()
# The audio engine's frame (voices on moving emitters) has the same peer.
if(TARGET bench_audio_engine_bench AND QD_OPENAL_LIB)
  target_sources(bench_audio_engine_bench PRIVATE ${CMAKE_SOURCE_DIR}/bench/peers/openal_loopback.cpp)
  target_link_libraries(bench_audio_engine_bench PRIVATE ${QD_OPENAL_LIB})
  target_compile_definitions(bench_audio_engine_bench PRIVATE QD_OPENAL_PEER=1)
endif()
