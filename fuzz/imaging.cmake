# Fuzz targets of the image library's readers of untrusted bytes.
kelvor_fuzz(pximageio_loadfromstream_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pximageio_loadfromstream_fuzz.cpp
            LIBS kelvor_pxio)
kelvor_fuzz(pxmarkers_loadfromstandardbuffer_fuzz
            SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxmarkers_loadfromstandardbuffer_fuzz.cpp LIBS kelvor_pxio)
kelvor_fuzz(pxmarkers_loadfromstream_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxmarkers_loadfromstream_fuzz.cpp
            LIBS kelvor_pxio)
kelvor_fuzz(pximageproc_copydib2bitmap_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pximageproc_copydib2bitmap_fuzz.cpp
            LIBS kelvor_pxcore)
kelvor_fuzz(pxpng_readpngstream_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxpng_readpngstream_fuzz.cpp LIBS kelvor_pxio)
kelvor_fuzz(pxutils_loadstringfromstream_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxutils_loadstringfromstream_fuzz.cpp
            LIBS kelvor_pxcore)
kelvor_fuzz(pximageproc_loadfilterfromstream_fuzz
            SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pximageproc_loadfilterfromstream_fuzz.cpp LIBS kelvor_pxcore)
# Data hidden in the low bits of a picture's pixels.
kelvor_fuzz(pximageproc_readhiddentext_fuzz
            SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pximageproc_readhiddentext_fuzz.cpp LIBS kelvor_pxcore)
kelvor_fuzz(pxjpeg_readjpegstream_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxjpeg_readjpegstream_fuzz.cpp
            LIBS kelvor_pxio)
kelvor_fuzz(pxjpeg_injectiptc_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxjpeg_injectiptc_fuzz.cpp LIBS kelvor_pxio)
kelvor_fuzz(pxpnm_pxmreadstream_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxpnm_pxmreadstream_fuzz.cpp LIBS kelvor_pxio)
kelvor_fuzz(pxbmp_bmpreadstream_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxbmp_bmpreadstream_fuzz.cpp LIBS kelvor_pxio)
kelvor_fuzz(pxpcx_readpcxstream_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxpcx_readpcxstream_fuzz.cpp LIBS kelvor_pxio)
kelvor_fuzz(pxtga_readtgastream_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxtga_readtgastream_fuzz.cpp LIBS kelvor_pxio)
kelvor_fuzz(pxico_icoreadstream_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxico_icoreadstream_fuzz.cpp LIBS kelvor_pxio)
kelvor_fuzz(pxtiff_dir_loadtags_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxtiff_dir_loadtags_fuzz.cpp LIBS kelvor_pxio)
kelvor_fuzz(pxtiff_exif_loadexif_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxtiff_exif_loadexif_fuzz.cpp LIBS kelvor_pxio)
kelvor_fuzz(pxtiff_edit_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxtiff_edit_fuzz.cpp LIBS kelvor_pxio)
kelvor_fuzz(pxccitt_huffmangetline_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxccitt_huffmangetline_fuzz.cpp LIBS kelvor_pxio)
kelvor_fuzz(pxccitt_g3getline_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxccitt_g3getline_fuzz.cpp LIBS kelvor_pxio)
kelvor_fuzz(pxccitt_2dgetline_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxccitt_2dgetline_fuzz.cpp LIBS kelvor_pxio)
kelvor_fuzz(pxtiff_readtiffstream_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxtiff_readtiffstream_fuzz.cpp
            LIBS kelvor_pxio)
kelvor_fuzz(pxtiff_countpages_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxtiff_countpages_fuzz.cpp LIBS kelvor_pxio)
kelvor_fuzz(pxgif_readgifstream_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxgif_readgifstream_fuzz.cpp LIBS kelvor_pxio)
kelvor_fuzz(pxgif_edit_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxgif_edit_fuzz.cpp LIBS kelvor_pxio)
kelvor_fuzz(pxj2k_j2kreadstream_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxj2k_j2kreadstream_fuzz.cpp LIBS kelvor_pxio)
kelvor_fuzz(pxavi_avireader_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxavi_avireader_fuzz.cpp LIBS kelvor_pxio)
kelvor_fuzz(pxhttp_parseresponse_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxhttp_parseresponse_fuzz.cpp LIBS kelvor_pxio)
kelvor_fuzz(pxjpegtx_losslesstransform_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxjpegtx_losslesstransform_fuzz.cpp
            LIBS kelvor_pxio)
kelvor_fuzz(pxzlib_zdecompress_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxzlib_zdecompress_fuzz.cpp LIBS kelvor_pxio)
kelvor_fuzz(pxtwain_xfer_copybuffer_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pxtwain_xfer_copybuffer_fuzz.cpp
            LIBS kelvor_pxio)
# A metafile drawn at the image library's full size, held to its picture's work and memory bounds.
kelvor_fuzz(metafile_drawfull_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/metafile_drawfull_fuzz.cpp
            LIBS kelvor_pxio kelvor_alloccount)
