# Fuzz targets of the runtime layer's registry files.
kelvor_fuzz(registry_hive_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/registry_hive_fuzz.cpp LIBS kelvor_rtl)
