target_link_libraries(${QD_LIB} PUBLIC ZLIB::ZLIB)

include(${CMAKE_SOURCE_DIR}/cmake/unicode_table.cmake)
qd_unicode_table(${QD_LIB} ${CMAKE_SOURCE_DIR})
