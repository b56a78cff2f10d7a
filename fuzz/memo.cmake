# Fuzz targets of the styled-text memo: loading text files into the paragraph store.
kelvor_fuzz(stylememo_loadfromstream_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/stylememo_loadfromstream_fuzz.cpp
    LIBS kelvor_memo)
# Reading the undo list back from a stream.
kelvor_fuzz(stylememo_loadundo_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/stylememo_loadundo_fuzz.cpp
    LIBS kelvor_memo)
# Loading text files (ANSI, UTF-16 by its mark, UTF-16 without one) through the memo's string list.
kelvor_fuzz(stylememo_loadfromfileauto_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/stylememo_loadfromfileauto_fuzz.cpp
    LIBS kelvor_memo)
# Pasting arbitrary clipboard text (plain or as a column block) into a memo in various modes.
kelvor_fuzz(stylememo_paste_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/stylememo_paste_fuzz.cpp LIBS kelvor_memo)
