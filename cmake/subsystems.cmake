# One static library per subsystem folder (and one per platform-layer folder).
# Sources are found by glob so that a new file needs no edit here.
set(QD_SUBSYSTEMS core runner world gfx draw lib input audio game script io physics app)
set(QD_LIBS "")

function(qd_add_folder_library name folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.c)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC Threads::Threads)
    set(QD_LIBS ${QD_LIBS} ${name} PARENT_SCOPE)
  endif()
endfunction()

foreach(sub ${QD_SUBSYSTEMS})
  qd_add_folder_library(qd_${sub} ${CMAKE_SOURCE_DIR}/src/${sub})
endforeach()

file(GLOB platform_dirs LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/src/platform/*)
foreach(dir ${platform_dirs})
  if(IS_DIRECTORY ${dir})
    get_filename_component(leaf ${dir} NAME)
    qd_add_folder_library(qd_platform_${leaf} ${dir})
  endif()
endforeach()

# Per-library extra dependencies live beside the sources (src/<folder>/deps.cmake),
# so that a subsystem states what it needs without editing this file.
foreach(lib ${QD_LIBS})
  string(REGEX REPLACE "^qd_platform_" "platform/" rel ${lib})
  string(REGEX REPLACE "^qd_" "" rel ${rel})
  if(EXISTS ${CMAKE_SOURCE_DIR}/src/${rel}/deps.cmake)
    set(QD_LIB ${lib})
    include(${CMAKE_SOURCE_DIR}/src/${rel}/deps.cmake)
  endif()
endforeach()

# Subsystems call each other in both directions; link them as one group.
add_library(qd_all INTERFACE)
target_include_directories(qd_all INTERFACE ${CMAKE_SOURCE_DIR}/src)
if(QD_LIBS)
  target_link_libraries(qd_all INTERFACE "$<LINK_GROUP:RESCAN,${QD_LIBS}>")
endif()
target_link_libraries(qd_all INTERFACE Threads::Threads ${CMAKE_DL_LIBS})
