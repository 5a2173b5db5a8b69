target_link_libraries(${QD_LIB} PUBLIC PNG::PNG)
