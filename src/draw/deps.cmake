target_link_libraries(${QD_LIB} PUBLIC ZLIB::ZLIB)
target_link_libraries(${QD_LIB} PUBLIC Freetype::Freetype)
