# Skeleton files are JSON texts, read with json-c.
find_library(QD_JSONC json-c REQUIRED)
find_path(QD_JSONC_INCLUDE json-c/json.h REQUIRED)
target_include_directories(${QD_LIB} PUBLIC ${QD_JSONC_INCLUDE})
target_link_libraries(${QD_LIB} PUBLIC ${QD_JSONC})
