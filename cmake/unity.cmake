# Sources the unity (jumbo) build of the test configuration compiles on their own: each declares a
# file-local name (anonymous namespace or static) that another file of its library also declares, or
# needs a macro set before its first include. Which files share a unity source changes as files come and
# go, so any two files of a library may meet: give file-local helpers names of their own file (core, lib,
# world, engine, input and families have no clash left). A new clash shows as a "redefinition",
# "conflicting declaration" or "ambiguous" error in `make test-build`: rename the later file's name, or
# where that is not cheap add the file here. Files are named without their folder so that a file moved to
# another library keeps its place in the list.
set(QD_UNITY_ALONE
  bodies_companion.cpp bodies_control.cpp bodies_enemies.cpp bodies_pickups.cpp bodies_platforms.cpp
  bodies_player.cpp bodies_projectiles.cpp bodies_scripts.cpp bodies_switches_doors.cpp dialogs.cpp
  fn_display.cpp fn_graphic_texture.cpp gpu_gl.cpp options.cpp particle_systems.cpp particle_types.cpp
  shaders.cpp sprite_draw.cpp sprite_table.cpp surfaces.cpp text_draw.cpp textures.cpp window.cpp
  fn_surface.cpp file_system_builtins.cpp
)
file(GLOB_RECURSE qd_unity_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
foreach(f ${qd_unity_sources})
  get_filename_component(leaf ${f} NAME)
  if(leaf IN_LIST QD_UNITY_ALONE)
    set_source_files_properties(${f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endforeach()
