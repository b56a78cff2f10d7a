# Fuzz targets of the runtime layer's text conversions.
kelvor_fuzz(sysutils_convert_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/sysutils_convert_fuzz.cpp LIBS kelvor_rtl)
