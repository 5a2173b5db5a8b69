# libzip reads the archives of zip_unzip.
find_library(QD_LIBZIP zip REQUIRED)
target_link_libraries(${QD_LIB} PUBLIC ${QD_LIBZIP})
