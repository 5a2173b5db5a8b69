# Sources the unity (jumbo) build of the test configuration compiles on their own: each declares a
# file-local name (anonymous namespace or static) that another file of its library also declares, or
# needs a macro set before its first include. A new clash shows as a "redefinition" or "conflicting
# declaration" error in `make test-build`: add the later file of the pair here.
set(QD_UNITY_ALONE
  core/to_number.cpp core/vm_exec_fast.cpp core/vm_exec_try.cpp
  draw/fn_display.cpp draw/particle_systems.cpp draw/particle_types.cpp draw/text_draw.cpp
  game/bodies_companion.cpp game/bodies_control.cpp game/bodies_enemies.cpp game/bodies_pickups.cpp
  game/bodies_platforms.cpp game/bodies_player.cpp game/bodies_scripts.cpp game/resource_world_builtins.cpp
  gfx/shaders.cpp gfx/surfaces.cpp gfx/textures.cpp
  input/joystick_builtins.cpp
  lib/fn_math.cpp
  runner/dialogs.cpp runner/frame_loop.cpp runner/options.cpp
  world/dispatch.cpp world/instance.cpp world/layers.cpp world/path.cpp world/path_follow.cpp
  world/place_builtins.cpp
  draw/fn_graphic_texture.cpp draw/sprite_draw.cpp game/bodies_projectiles.cpp game/bodies_switches_doors.cpp
  runner/startup.cpp runner/window.cpp world/movement.cpp
  platform/gpu/gpu_gl.cpp
  assets/sprite_table.cpp draw/fn_surface.cpp world/tile_builtins.cpp families/highscore.cpp families/resource_world_builtins.cpp
)
foreach(f ${QD_UNITY_ALONE})
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/${f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()
