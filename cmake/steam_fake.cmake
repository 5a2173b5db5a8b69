if(TARGET qd_steam_fake)
  return()
endif()
# The test tree's stand-in for the Steam library (tests/io/steam_fake/), built from the runner's own
# declarations: tests/steam_fake/libsteam_api.so, and a copy without SteamAPI_Shutdown in
# tests/steam_fake_partial/ for the missing-entry-point case. Built without the sanitizers: the library
# is outside code that the runner calls through its declared interfaces, as it would call Steam's own.
foreach(variant full partial)
  if(variant STREQUAL full)
    set(t qd_steam_fake)
    set(dir steam_fake)
  else()
    set(t qd_steam_fake_partial)
    set(dir steam_fake_partial)
  endif()
  add_library(${t} MODULE ${CMAKE_SOURCE_DIR}/tests/io/steam_fake/fake_steam.cpp)
  target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(${t} PROPERTIES PREFIX "lib" OUTPUT_NAME steam_api
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/${dir} COMPILE_OPTIONS "-O1;-Wall;-Wextra;-fvisibility=hidden"
    LINK_OPTIONS "" CXX_STANDARD 20)
  if(variant STREQUAL partial)
    target_compile_definitions(${t} PRIVATE FAKE_STEAM_WITHOUT_SHUTDOWN)
  endif()
endforeach()
