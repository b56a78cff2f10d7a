# Build helpers shared by every folder of Kelvor.

# Test programs are built for a short build rather than for stepping through: no debug information
# and light optimisation (the code under test keeps the build type's flags). A Debug build keeps its
# flags for the tests too.
function(kelvor_test_options target)
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O1> $<$<NOT:$<CONFIG:Debug>>:-g0>)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # At -O1 GCC 12 reports out-of-bounds and oversized copies inside std::string's inlined
        # concatenation that cannot happen; in test programs they stay warnings.
        target_compile_options(${target} PRIVATE -Wno-error=array-bounds -Wno-error=stringop-overflow
                               -Wno-error=stringop-overread)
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

# kelvor_tests(<name> LIBS <targets...> [EXTRA <sources...>] [GUI])
# One GoogleTest program from every *_test.cpp of the calling folder, plus the EXTRA sources (shared
# test helpers). GUI programs get the main() that starts Qt headless (offscreen) before any test runs.
function(kelvor_tests name)
    cmake_parse_arguments(ARG "GUI" "" "LIBS;EXTRA" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources} ${ARG_EXTRA})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock Threads::Threads)
    kelvor_test_program(${name})
    if(ARG_GUI)
        target_link_libraries(${name} PRIVATE kelvor_gui_testmain)
    else()
        target_link_libraries(${name} PRIVATE kelvor_testmain)
    endif()
    target_compile_definitions(${name} PRIVATE
        KELVOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        KELVOR_RECORDINGS_DIR="${KELVOR_RECORDINGS_DIR}")
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 600 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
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
# A fuzz target (LLVMFuzzerTestOneInput). With clang and KELVOR_LIBFUZZER it links libFuzzer;
# otherwise it links a replay main that runs the kept corpus and a short burst of generated
# inputs, and CTest runs that briefly (a second: the kept corpus is what must pass every time; the
# long runs are scripts/fuzz's). The replay programs are built like test programs.
function(kelvor_fuzz name)
    cmake_parse_arguments(ARG "" "SOURCE" "LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCE})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    if(KELVOR_LIBFUZZER)
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
        add_dependencies(kelvor_fuzz_targets ${name})
    else()
        target_link_libraries(${name} PRIVATE kelvor_fuzzmain)
        kelvor_test_options(${name})
        # The replay checks the harness's own code for undefined behaviour (the libraries it drives
        # are built as usual): a harness must not fail on input the library handles.
        target_compile_options(${name} PRIVATE -fsanitize=undefined -fno-sanitize-recover=undefined)
        target_link_options(${name} PRIVATE -fsanitize=undefined)
        set(corpus ${PROJECT_SOURCE_DIR}/tests/data/fuzz/${name})
        add_test(NAME fuzz.${name} COMMAND ${name} --seconds=1 ${corpus})
        set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 120)
    endif()
endfunction()
