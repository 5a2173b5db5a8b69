# The game's asset file: sprite art drawn from src/game/assets/art.txt, the debug font baked with
# FreeType, everything packed with the packer's writer, then embedded into the runner program.
find_package(Freetype REQUIRED)
target_link_libraries(${QD_TOOL_LIB} PUBLIC qd_tool_packer Freetype::Freetype)

file(GLOB game_asset_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/game/assets/*)
set(game_asset_out ${CMAKE_BINARY_DIR}/game)
add_custom_command(
  OUTPUT ${game_asset_out}/game.win ${game_asset_out}/game_asset_data.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${game_asset_out}
  COMMAND gameasset ${CMAKE_SOURCE_DIR}/src/game/assets ${game_asset_out}/game.win
          ${game_asset_out}/game_asset_data.cpp
  DEPENDS gameasset ${game_asset_sources}
  COMMENT "Building the game's asset file"
  VERBATIM)
add_library(qd_game_asset OBJECT ${game_asset_out}/game_asset_data.cpp)
if(TARGET runner)
  target_link_libraries(runner PRIVATE qd_game_asset)
endif()
