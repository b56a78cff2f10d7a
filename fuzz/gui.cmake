# Fuzz targets of the GUI layer's image file readers.
kelvor_fuzz(graphics_bmpload_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/graphics_bmpload_fuzz.cpp LIBS kelvor_gui)
kelvor_fuzz(graphics_picturedata_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/graphics_picturedata_fuzz.cpp
            LIBS kelvor_gui)
kelvor_fuzz(metafile_loadfrombytes_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/metafile_loadfrombytes_fuzz.cpp
            LIBS kelvor_gui)
