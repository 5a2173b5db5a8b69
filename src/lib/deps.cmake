# json-c writes and parses the JSON text of data structures.
find_library(QD_JSONC json-c REQUIRED)
target_link_libraries(${QD_LIB} PUBLIC ${QD_JSONC})
