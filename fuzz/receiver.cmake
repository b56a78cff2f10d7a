# Fuzz targets of the receive chain: the WAV reader of decoding from a file.
kelvor_fuzz(wavread_open_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/wavread_open_fuzz.cpp LIBS kelvor_rxaudio)
# The DSC report and the DSC and SAME decoders.
kelvor_fuzz(dscformat_formatreport_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/dscformat_formatreport_fuzz.cpp LIBS kelvor_decoders kelvor_rtl)
kelvor_fuzz(dscdecoder_process_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/dscdecoder_process_fuzz.cpp LIBS kelvor_rxaudio kelvor_decoders kelvor_dsp kelvor_rtl)
kelvor_fuzz(samedecoder_process_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/samedecoder_process_fuzz.cpp LIBS kelvor_rxaudio kelvor_decoders kelvor_dsp kelvor_rtl)
# The NAVTEX and PACTOR FEC decoders.
kelvor_fuzz(navtexdecoder_process_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/navtexdecoder_process_fuzz.cpp LIBS kelvor_rxaudio kelvor_decoders kelvor_dsp kelvor_rtl)
kelvor_fuzz(pactordecoder_process_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pactordecoder_process_fuzz.cpp LIBS kelvor_rxaudio kelvor_decoders kelvor_dsp kelvor_rtl)
