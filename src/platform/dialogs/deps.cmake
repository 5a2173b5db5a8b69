target_link_libraries(${QD_LIB} PUBLIC SDL2::SDL2)
target_link_libraries(${QD_LIB} PUBLIC qd_platform_os)
