target_link_libraries(${QD_LIB} PUBLIC SDL2::SDL2)
