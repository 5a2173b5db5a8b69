# Regular expressions run on PCRE2 (8-bit, without UTF mode: positions are byte offsets); the JSON
# object parses with json-c.
find_library(QD_PCRE2 pcre2-8 REQUIRED)
find_path(QD_PCRE2_INCLUDE pcre2.h REQUIRED)
target_include_directories(${QD_LIB} PUBLIC ${QD_PCRE2_INCLUDE})
target_link_libraries(${QD_LIB} PUBLIC ${QD_PCRE2})
find_library(QD_JSONC json-c REQUIRED)
find_path(QD_JSONC_INCLUDE json-c/json.h REQUIRED)
target_include_directories(${QD_LIB} PUBLIC ${QD_JSONC_INCLUDE})
target_link_libraries(${QD_LIB} PUBLIC ${QD_JSONC})
