target_link_libraries(${QD_LIB} PUBLIC Freetype::Freetype)
