# Fails when a source file outside platform/ and the platform's own tests includes the paint check's
# marks (platform/gui/paintmarks.h): a control marks its changes only through its parts' routes.
file(GLOB_RECURSE files RELATIVE ${ROOT}
    ${ROOT}/*.h ${ROOT}/*.cpp)
set(bad "")
foreach(f ${files})
    if(f MATCHES "^(platform|tests/platform|build[^/]*|\\.git)/")
        continue()
    endif()
    file(STRINGS ${ROOT}/${f} lines REGEX "#include[ \t]*[\"<]platform/gui/paintmarks\\.h[\">]")
    if(lines)
        list(APPEND bad "${f}")
    endif()
endforeach()
if(bad)
    message(FATAL_ERROR "the paint check's marks included outside platform/: ${bad}")
endif()
