# Fuzz targets of the receive chain: the WAV reader of decoding from a file.
kelvor_fuzz(wavread_open_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/wavread_open_fuzz.cpp LIBS kelvor_rxaudio)
