# Checks that a control's parts cannot be written around their routes: compiles SOURCE (syntax only)
# with COMPILER and expects an error on every line marked "must not compile" and on no other line (a
# line marked "compiles" makes the same change through the routes). Passes only when the compiler fails
# exactly there, so a file that stops compiling for another reason fails the check too.
#   cmake -DCOMPILER=c++ -DROOT=<source dir> -DSOURCE=<file> -P CheckPartsWrite.cmake
file(STRINGS ${SOURCE} lines)
set(expected "")
set(n 0)
foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    if(line MATCHES "// must not compile$")
        list(APPEND expected ${n})
    endif()
endforeach()
if(NOT expected)
    message(FATAL_ERROR "${SOURCE} marks no line that must not compile")
endif()

execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only -I${ROOT} ${SOURCE}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
    message(FATAL_ERROR "${SOURCE} compiled: a part's field can be written around the parts' routes")
endif()

get_filename_component(name ${SOURCE} NAME)
# A message may hold a semicolon (clang's "did you mean"), which would split it as a list item.
string(REPLACE ";" "," output "${out}\n${err}")
string(REGEX MATCHALL "[^\n]*: error:[^\n]*" errors "${output}")
set(found "")
set(elsewhere "")
foreach(e IN LISTS errors)
    if(e MATCHES "${name}:([0-9]+):[0-9]+: error:")
        list(APPEND found ${CMAKE_MATCH_1})
    else()
        list(APPEND elsewhere "${e}")
    endif()
endforeach()
list(REMOVE_DUPLICATES found)
list(SORT found COMPARE NATURAL)
if(elsewhere OR NOT found STREQUAL expected)
    message(FATAL_ERROR "expected errors on lines ${expected} of ${name} and nowhere else; found lines "
                        "'${found}' and elsewhere:\n${elsewhere}\n${out}${err}")
endif()
message(STATUS "${name}: lines ${expected} refused, the routes compile")
