# Fails when a source file outside the folders a layering rule allows uses what the rule keeps to them.
# RULE names the rule:
#   no_qt        a Qt header or type, which belongs to platform/ alone;
#   paint_marks  the paint check's marks (platform/gui/paintmarks.h), which platform/ and its own tests
#                alone include: a control marks its changes only through its parts' routes.
if(RULE STREQUAL "no_qt")
    set(allowed "^(platform|build[^/]*|\\.git)/")
    set(used "#include[ \t]*<Q[A-Za-z]|\\bQ(Widget|Object|String|Image|Painter|Application|Color|Pixmap)\\b")
    set(what "Qt used outside platform/")
elseif(RULE STREQUAL "paint_marks")
    set(allowed "^(platform|tests/platform|build[^/]*|\\.git)/")
    set(used "#include[ \t]*[\"<]platform/gui/paintmarks\\.h[\">]")
    set(what "the paint check's marks included outside platform/")
else()
    message(FATAL_ERROR "no layering rule named '${RULE}'")
endif()

file(GLOB_RECURSE files RELATIVE ${ROOT}
    ${ROOT}/*.h ${ROOT}/*.cpp)
set(bad "")
foreach(f ${files})
    if(f MATCHES "${allowed}")
        continue()
    endif()
    file(STRINGS ${ROOT}/${f} lines REGEX "${used}")
    if(lines)
        list(APPEND bad "${f}")
    endif()
endforeach()
if(bad)
    message(FATAL_ERROR "${what}: ${bad}")
endif()
