# libcurl performs the HTTP and HTTPS transfers. Only its header is used at build time: the library is
# loaded at the first transfer (http_client.cpp), so a game that never speaks HTTP does not link it.
find_package(CURL REQUIRED)
target_include_directories(${QD_LIB} PRIVATE ${CURL_INCLUDE_DIRS})
