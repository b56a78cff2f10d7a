# The WAV reader of the file-fed wave-in device.
kelvor_fuzz(pcmwave_parseheader_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pcmwave_parseheader_fuzz.cpp LIBS kelvor_audio)
