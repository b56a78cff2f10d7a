# Fuzz targets of the control library: every reader of untrusted bytes.
kelvor_fuzz(cltools_streamstrings_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/cltools_streamstrings_fuzz.cpp LIBS kelvor_clfoundation)
kelvor_fuzz(clstrutils_str2data_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/clstrutils_str2data_fuzz.cpp LIBS kelvor_clfoundation)
kelvor_fuzz(clstrutils_utf8_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/clstrutils_utf8_fuzz.cpp LIBS kelvor_clfoundation)
kelvor_fuzz(clunicodestrings_binarystream_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/clunicodestrings_binarystream_fuzz.cpp LIBS kelvor_clfoundation)
kelvor_fuzz(clunicodestrings_readdata_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/clunicodestrings_readdata_fuzz.cpp LIBS kelvor_clfoundation)
kelvor_fuzz(clunicodestrings_loadfromstream_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/clunicodestrings_loadfromstream_fuzz.cpp LIBS kelvor_clfoundation)
kelvor_fuzz(htmlrender_parse_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/htmlrender_parse_fuzz.cpp LIBS kelvor_clfoundation)
kelvor_fuzz(clmtree_loadfromstream_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/clmtree_loadfromstream_fuzz.cpp LIBS kelvor_clfoundation)
kelvor_fuzz(clini_loadfromstream_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/clini_loadfromstream_fuzz.cpp LIBS kelvor_clfoundation)
# The header sections' binary form (files and the form property "Data").
kelvor_fuzz(clheader_readdata_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/clheader_readdata_fuzz.cpp LIBS kelvor_cltree)
# The tree item stream (files and the form property "Data").
kelvor_fuzz(cltree_readdata_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/cltree_readdata_fuzz.cpp LIBS kelvor_cltree)
# Data dropped by other programs: the dropped-files list, text and raw format blocks.
kelvor_fuzz(cldragdrop_dropdata_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/cldragdrop_dropdata_fuzz.cpp LIBS kelvor_clfoundation)
# Another program's clipboard text pasted into the edit.
kelvor_fuzz(cledits_paste_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/cledits_paste_fuzz.cpp LIBS kelvor_clstandard)
# Menu item files loaded into the library's menus.
kelvor_fuzz(clmenus_loaditems_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/clmenus_loaditems_fuzz.cpp LIBS kelvor_clstandard)
