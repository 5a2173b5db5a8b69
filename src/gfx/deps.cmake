target_link_libraries(${QD_LIB} PUBLIC PNG::PNG GIF::GIF JPEG::JPEG)
