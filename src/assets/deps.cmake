# the bitmap fills of vector sprites carry zlib-compressed alpha.
target_link_libraries(${QD_LIB} PUBLIC ZLIB::ZLIB)
