# libzip reads the archives of zip_unzip. It is loaded at the first extraction (src/io/unzip.cpp), not
# linked: only its header is needed here. The test that makes archives links it itself.
find_path(QD_LIBZIP_INCLUDE zip.h REQUIRED)
target_include_directories(${QD_LIB} PRIVATE ${QD_LIBZIP_INCLUDE})
