# libcurl performs the HTTP and HTTPS transfers.
find_package(CURL REQUIRED)
target_link_libraries(${QD_LIB} PUBLIC CURL::libcurl)
