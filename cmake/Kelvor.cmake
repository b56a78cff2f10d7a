# Build helpers shared by every folder of Kelvor.

# Test programs are built for a short build rather than for stepping through or speed: no debug
# information and no optimisation (the code under test keeps the build type's flags; the test code's
# own work is small beside it, and optimising it took a quarter of the round's compile time). A Debug
# build keeps its flags for the tests too.
function(kelvor_test_options target)
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0> $<$<NOT:$<CONFIG:Debug>>:-g0>)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # Where GCC 12 inlines std::string's concatenation it reports out-of-bounds and oversized
        # copies inside it that cannot happen; in test programs they stay warnings.
        target_compile_options(${target} PRIVATE -Wno-error=array-bounds -Wno-error=stringop-overflow
                               -Wno-error=stringop-overread)
    endif()
endfunction()

# The options of a test program's units, which include several test files each (kelvor_test_units).
# A test whose fixture is file-local (in an unnamed namespace) derives from a type of internal linkage,
# which GCC reports for code outside the main file of a unit as it would for a header; a test file is
# read once, so the report does not apply.
function(kelvor_test_unit_options target)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()

function(kelvor_test_program_options target)
    kelvor_test_options(${target})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${target} PRIVATE -fPIC)
endfunction()

# Precompiled headers. Three sets, each compiled once by a small donor target and reused by every
# target of its kind: "base" (the standard headers and the runtime layer) for the libraries below the
# window layer, "gui" (base and the window layer's public headers) for the window layer and the
# libraries above it, "test" (gui and GoogleTest, with the test programs' options) for the test
# programs. A reused header must be compiled with the options of its users: the donors carry no
# definitions of their own (a user may add some the headers do not look at), and donors and users are
# all compiled position-independent with -fPIC (Qt asks it of the programs that use it, so the test
# programs take it rather than -fPIE). Off by default (KELVOR_PCH): with GCC 12 a unit spends as
# long loading the 120-150 MB precompiled header, debug information and all, as it saves on parsing, so
# the build gains nothing, and every change to one of the headers would recompile every unit. The
# clang check precompiles on its own, where clang's lazily read headers do pay.
function(kelvor_pch_donor name header)
    add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/pch_donor.cpp)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    # Named as an include of the source tree rather than by its full path, so that the compilations
    # of two checkouts are the same to ccache.
    target_precompile_headers(${name} PRIVATE "\"cmake/pch/${header}\"")
endfunction()
if(KELVOR_PCH)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        # Without the headers' times in the precompiled header, ccache may hand it to another checkout.
        add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
    endif()
    kelvor_pch_donor(kelvor_pch_base kelvor_base_pch.h)
    kelvor_pch_donor(kelvor_pch_gui kelvor_gui_pch.h)
    kelvor_pch_donor(kelvor_pch_test kelvor_test_pch.h)
    target_link_libraries(kelvor_pch_test PRIVATE GTest::gtest)
    kelvor_test_program_options(kelvor_pch_test)
endif()

# kelvor_use_pch(<target> base|gui|test)
function(kelvor_use_pch target kind)
    if(KELVOR_PCH)
        target_precompile_headers(${target} REUSE_FROM kelvor_pch_${kind})
    endif()
endfunction()

# kelvor_test_program(<target>): the options and the precompiled headers of a test program.
function(kelvor_test_program target)
    kelvor_test_program_options(${target})
    kelvor_use_pch(${target} test)
endfunction()

# Library units compiled together, a few to a unit (KELVOR_LIBRARY_UNIT_FILES; 1, the default, compiles
# each alone). The units of one library read mostly the same headers, so CI's round, which builds
# everything once, spends far less on parsing them again; a working build keeps one file a unit, so a
# change recompiles only its own file. Files of one library must not both define a file-local name
# (a static function or one in an unnamed namespace): the build then fails, and the names are made
# distinct.
set(KELVOR_LIBRARY_UNIT_FILES 1 CACHE STRING "Library files compiled together in one unit")
function(kelvor_unity_library target)
    if(KELVOR_LIBRARY_UNIT_FILES GREATER 1)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE
                                                   ${KELVOR_LIBRARY_UNIT_FILES})
        # A class deriving from a file-local type is reported for code outside a unit's main file
        # as it would be for a header; each source is read once, so the report does not apply.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
        endif()
    endif()
endfunction()

# kelvor_library(<target> [DEPS <targets...>])
# One static library from every .cpp file of the calling folder. A folder without sources makes an
# INTERFACE library so that dependants can already name it. The libraries that use the window layer
# get the "gui" precompiled headers, the others the "base" ones (the window layer's own units too:
# their Qt-side internals share names with the public headers they do not include).
function(kelvor_library target)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(sources)
        add_library(${target} STATIC ${sources})
        # Listed for the tests that must see every unit of every library (the class registry's).
        set_property(GLOBAL APPEND PROPERTY KELVOR_LIBRARIES ${target})
        target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${target} PUBLIC ${ARG_DEPS})
        kelvor_unity_library(${target})
        if("kelvor_gui" IN_LIST ARG_DEPS)
            kelvor_use_pch(${target} gui)
        else()
            kelvor_use_pch(${target} base)
        endif()
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# Test files compiled together in one unit of a test program. A unit spends much of its time on the
# same GoogleTest and window-layer headers, so a few files a unit halve the test programs' build; more
# files a unit gain little and make a change to one file recompile more. 1 compiles each file alone
# (to see that a file includes what it uses).
set(KELVOR_TEST_UNIT_FILES 6 CACHE STRING "Test files compiled together in one unit of a test program")

# kelvor_test_units(<out-var> <name> <test files...>)
# The compile units of test program <name>: its test files in name order, a few to a unit, each unit
# written by cmake/unity_tests.py. The script first checks the rule that lets files share a unit (each
# keeps what it declares in a namespace named after the file; see the script), on every build where
# one of the unit's files changed, and stops the build with the file and line of any fault.
function(kelvor_test_units out name)
    set(files ${ARGN})
    list(SORT files)
    list(LENGTH files count)
    math(EXPR units "(${count} + ${KELVOR_TEST_UNIT_FILES} - 1) / ${KELVOR_TEST_UNIT_FILES}")
    set(result)
    foreach(i RANGE 1 ${units})
        # Files spread evenly over the units: unit i takes files [(i-1)*count/units, i*count/units).
        math(EXPR first "(${i} - 1) * ${count} / ${units}")
        math(EXPR length "${i} * ${count} / ${units} - ${first}")
        list(SUBLIST files ${first} ${length} members)
        set(relative)
        foreach(f ${members})
            file(RELATIVE_PATH r ${PROJECT_SOURCE_DIR} ${f})
            list(APPEND relative ${r})
        endforeach()
        set(unit ${CMAKE_CURRENT_BINARY_DIR}/${name}_units/${name}_${i}.cpp)
        add_custom_command(OUTPUT ${unit}
            COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/unity_tests.py ${unit} ${PROJECT_SOURCE_DIR}
                    ${relative}
            DEPENDS ${members} ${PROJECT_SOURCE_DIR}/cmake/unity_tests.py
            COMMENT "Checking the test files of ${name}_${i}.cpp"
            VERBATIM)
        list(APPEND result ${unit})
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# kelvor_tests(<name> LIBS <targets...> [EXTRA <sources...>] [GUI] [PARTS <suite patterns...>])
# One GoogleTest program from every *_test.cpp of the calling folder, plus the EXTRA sources (shared
# test helpers, compiled on their own). GUI programs get the main() that starts Qt headless
# (offscreen) before any test runs.
#
# A new test file needs nothing here: it is picked up by its name (*_test.cpp) and compiled in a unit
# with its neighbours, so it keeps everything it declares inside one namespace named after the file
# (`namespace cltree_items_test { ... }` in cltree_items_test.cpp) after its #include lines, and
# #undefs its macros at its end; the build checks it (cmake/unity_tests.py).
#
# CTest runs the program as one entry, each process running many cases: GoogleTest's output names
# every case and the failing ones at the end, which --output-on-failure shows. A long program is split
# by suite so that the parts run side by side: PARTS lists GoogleTest filter patterns (suite names,
# with *), each pattern one entry "<area>.<pattern>" (without its *, <area> the program's name without
# "test_"); the cases that match none run in "<area>.others". Every case runs exactly once whatever the
# patterns say.
function(kelvor_tests name)
    cmake_parse_arguments(ARG "GUI" "" "LIBS;EXTRA;PARTS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    if(NOT sources)
        return()
    endif()
    kelvor_test_units(units ${name} ${sources})
    # The test files themselves are listed for editors; they are compiled through the units.
    set_source_files_properties(${sources} PROPERTIES HEADER_FILE_ONLY ON)
    add_executable(${name} ${units} ${sources} ${ARG_EXTRA})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock Threads::Threads)
    kelvor_test_program(${name})
    kelvor_test_unit_options(${name})
    if(ARG_GUI)
        target_link_libraries(${name} PRIVATE kelvor_gui_testmain)
    else()
        target_link_libraries(${name} PRIVATE kelvor_testmain)
    endif()
    target_compile_definitions(${name} PRIVATE
        KELVOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        KELVOR_RECORDINGS_DIR="${KELVOR_RECORDINGS_DIR}")
    kelvor_test_entries(${name} ${ARG_PARTS})
endfunction()

# kelvor_test_entries(<program> [<suite patterns...>])
# The CTest entries of a GoogleTest program: one, or one per pattern and one for the rest (see
# kelvor_tests). Part k runs the cases that match its pattern and none before it.
function(kelvor_test_entries name)
    # Named after the program without its "test_", as the other entries are named after their area.
    string(REGEX REPLACE "^test_" "" base ${name})
    set(entries)
    set(filters)
    set(taken)
    foreach(pattern ${ARGN})
        string(REPLACE "*" "" part ${pattern})
        list(APPEND entries ${base}.${part})
        if(taken)
            list(JOIN taken ":" excluded)
            list(APPEND filters "${pattern}-${excluded}")
        else()
            list(APPEND filters "${pattern}")
        endif()
        list(APPEND taken ${pattern})
    endforeach()
    if(taken)
        list(JOIN taken ":" excluded)
        list(APPEND entries ${base}.others)
        list(APPEND filters "-${excluded}")
    else()
        list(APPEND entries ${base})
        list(APPEND filters "*")
    endif()
    foreach(entry filter IN ZIP_LISTS entries filters)
        add_test(NAME ${entry} COMMAND ${name} --gtest_filter=${filter})
        set_tests_properties(${entry} PROPERTIES TIMEOUT 600 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endforeach()
endfunction()

# kelvor_bench(<name> LIBS <targets...>)
# One Google Benchmark program from every *_bench.cpp of the calling folder.
function(kelvor_bench name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
    target_compile_definitions(${name} PRIVATE
        KELVOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        KELVOR_RECORDINGS_DIR="${KELVOR_RECORDINGS_DIR}")
endfunction()

# kelvor_fuzz(<name> SOURCE <file> LIBS <targets...>)
# A fuzz target (LLVMFuzzerTestOneInput). With clang and KELVOR_LIBFUZZER it is a program of its own
# that links libFuzzer; otherwise it joins the replay program (kelvor_fuzz_replay, called once all
# targets are listed), which runs the kept corpus and a short burst of generated inputs, and CTest
# runs that briefly (the kept corpus is what must pass every time; the long runs are scripts/fuzz's).
function(kelvor_fuzz name)
    cmake_parse_arguments(ARG "" "SOURCE" "LIBS" ${ARGN})
    if(KELVOR_LIBFUZZER)
        add_executable(${name} ${ARG_SOURCE})
        target_link_libraries(${name} PRIVATE ${ARG_LIBS})
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
        add_dependencies(kelvor_fuzz_targets ${name})
    else()
        set_property(GLOBAL APPEND PROPERTY KELVOR_FUZZ_NAMES ${name})
        set_property(GLOBAL APPEND PROPERTY KELVOR_FUZZ_SOURCES ${ARG_SOURCE})
        set_property(GLOBAL APPEND PROPERTY KELVOR_FUZZ_LIBS ${ARG_LIBS})
    endif()
endfunction()

# The replay program of every target listed with kelvor_fuzz, built like a test program: the targets
# eight to a unit (cmake/unity_fuzz.py renames each one's entry point after it), one CTest entry per
# target, "fuzz.<name>", running the program with --target=<name> on its corpus and a quarter second
# of generated inputs.
function(kelvor_fuzz_replay)
    get_property(names GLOBAL PROPERTY KELVOR_FUZZ_NAMES)
    get_property(sources GLOBAL PROPERTY KELVOR_FUZZ_SOURCES)
    get_property(libs GLOBAL PROPERTY KELVOR_FUZZ_LIBS)
    if(NOT names)
        return()
    endif()
    list(REMOVE_DUPLICATES libs)
    list(LENGTH names count)
    set(per_unit 8)
    math(EXPR units "(${count} + ${per_unit} - 1) / ${per_unit}")
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/fuzz_replay_units)
    set(generated)
    foreach(i RANGE 1 ${units})
        math(EXPR first "(${i} - 1) * ${count} / ${units}")
        math(EXPR last "${i} * ${count} / ${units} - 1")
        set(members)
        set(files)
        foreach(j RANGE ${first} ${last})
            list(GET names ${j} n)
            list(GET sources ${j} f)
            file(RELATIVE_PATH r ${PROJECT_SOURCE_DIR} ${f})
            list(APPEND members "${n}=${r}")
            list(APPEND files ${f})
        endforeach()
        set(unit ${dir}/fuzz_replay_${i}.cpp)
        add_custom_command(OUTPUT ${unit}
            COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/unity_fuzz.py ${unit} ${PROJECT_SOURCE_DIR}
                    ${members}
            DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/unity_fuzz.py
            VERBATIM)
        list(APPEND generated ${unit})
    endforeach()
    set(table ${dir}/fuzz_replay_table.cpp)
    add_custom_command(OUTPUT ${table}
        COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/unity_fuzz.py --table ${table} ${names}
        DEPENDS ${PROJECT_SOURCE_DIR}/cmake/unity_fuzz.py
        VERBATIM)
    add_executable(fuzz_replay ${generated} ${table} ${PROJECT_SOURCE_DIR}/fuzz/fuzzmain.cpp)
    target_link_libraries(fuzz_replay PRIVATE ${libs})
    kelvor_test_program_options(fuzz_replay)
    kelvor_test_unit_options(fuzz_replay)
    # The replay checks the harnesses' own code for undefined behaviour (the libraries they drive are
    # built as usual): a harness must not fail on input the library handles.
    target_compile_options(fuzz_replay PRIVATE -fsanitize=undefined -fno-sanitize-recover=undefined)
    target_link_options(fuzz_replay PRIVATE -fsanitize=undefined)
    foreach(n ${names})
        add_test(NAME fuzz.${n} COMMAND fuzz_replay --target=${n} --seconds=0.25
                 ${PROJECT_SOURCE_DIR}/tests/data/fuzz/${n})
        set_tests_properties(fuzz.${n} PROPERTIES TIMEOUT 120)
    endforeach()
endfunction()
