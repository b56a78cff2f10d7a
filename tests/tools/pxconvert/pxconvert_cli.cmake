# Runs pxconvert (TOOL) on files in WORK and checks its exit codes and messages.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(good ${SOURCE}/tests/data/fuzz/pxpng_readpngstream_fuzz/palette8_trns.png)

# expect(<exit code> <regex of the error output or "">  args...)
function(expect code pattern)
    execute_process(COMMAND ${TOOL} ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
    if(NOT rc EQUAL code)
        message(FATAL_ERROR "pxconvert ${ARGN}: exit ${rc}, expected ${code}\n${err}")
    endif()
    if(pattern AND NOT err MATCHES "${pattern}")
        message(FATAL_ERROR "pxconvert ${ARGN}: message \"${err}\" does not match \"${pattern}\"")
    endif()
endfunction()

expect(2 "usage: pxconvert IN OUT")
expect(0 "" --help)
expect(0 "" ${good} ${WORK}/copy.png)
file(READ ${WORK}/copy.png head LIMIT 4 HEX)
if(NOT head STREQUAL "89504e47")
    message(FATAL_ERROR "copy.png is not a PNG file: ${head}")
endif()
# The copy converts again, upper-case extension included.
expect(0 "" ${WORK}/copy.png ${WORK}/COPY2.PNG)

expect(1 "cannot load .*missing.png" ${WORK}/missing.png ${WORK}/out.png)
file(WRITE ${WORK}/bad.png "not a picture at all")
expect(1 "cannot load .*bad.png: PNG: " ${WORK}/bad.png ${WORK}/out.png)
expect(1 "cannot load .*: .*" ${WORK}/bad.xyz ${WORK}/out.png)
expect(1 "cannot save .*out.xyz" ${good} ${WORK}/out.xyz)
# A save that raises (no such folder) is reported like a save that failed.
expect(1 "cannot save .*no-such-folder/out.png: " ${good} ${WORK}/no-such-folder/out.png)
if(EXISTS ${WORK}/out.png OR EXISTS ${WORK}/out.xyz)
    message(FATAL_ERROR "a failed conversion left a file behind")
endif()

# Metafiles are drawn at their own size; a damaged one is refused with the reason.
expect(0 "" ${SOURCE}/tests/data/fuzz/metafile_loadfrombytes_fuzz/emf_shapes.emf ${WORK}/drawing.png)
file(READ ${WORK}/drawing.png head LIMIT 4 HEX)
if(NOT head STREQUAL "89504e47")
    message(FATAL_ERROR "drawing.png is not a PNG file: ${head}")
endif()
expect(0 "" ${SOURCE}/tests/data/fuzz/metafile_loadfrombytes_fuzz/wmf_text.wmf ${WORK}/text.bmp)
# Metafiles are drawn on white (black line art stays visible): the BMP's first pixel, the picture's
# bottom left corner where the drawing leaves the background, is white.
foreach(drawing wmf_lines.wmf emf_shapes.emf)
    expect(0 "" ${SOURCE}/tests/data/fuzz/metafile_loadfrombytes_fuzz/${drawing} ${WORK}/${drawing}.bmp)
    file(READ ${WORK}/${drawing}.bmp offset LIMIT 4 OFFSET 10 HEX)
    string(SUBSTRING ${offset} 0 2 low)
    string(SUBSTRING ${offset} 2 2 high)
    math(EXPR at "0x${high}${low}")
    file(READ ${WORK}/${drawing}.bmp corner LIMIT 3 OFFSET ${at} HEX)
    if(NOT corner STREQUAL "ffffff")
        message(FATAL_ERROR "${drawing} is not drawn on white: its corner pixel is ${corner}")
    endif()
endforeach()
expect(1 "cannot load .*bad_signature.emf: Invalid metafile" ${SOURCE}/tests/data/malformed/metafile/bad_signature.emf
       ${WORK}/bad.png)
