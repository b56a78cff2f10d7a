# Fuzz targets of the runtime layer's text conversions.
kelvor_fuzz(sysutils_convert_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/sysutils_convert_fuzz.cpp LIBS kelvor_rtl)
# The binary component format's reader (form properties, tree data, menu files).
kelvor_fuzz(classes_readcomponent_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/classes_readcomponent_fuzz.cpp LIBS kelvor_rtl)
# The platform INI file's reader and its edits.
kelvor_fuzz(inifiles_readwrite_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/inifiles_readwrite_fuzz.cpp LIBS kelvor_rtl)
