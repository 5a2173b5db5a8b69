# Tremor (the integer Vorbis decoder) over libogg decodes Ogg sounds; libmpg123 decodes MP3 music.
target_link_libraries(${QD_LIB} PUBLIC vorbisidec ogg mpg123)
