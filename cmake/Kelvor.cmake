# Build helpers shared by every folder of Kelvor.

# kelvor_library(<target> [DEPS <targets...>])
# One static library from every .cpp file of the calling folder. A folder without sources makes an
# INTERFACE library so that dependants can already name it.
function(kelvor_library target)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(sources)
        add_library(${target} STATIC ${sources})
        target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${target} PUBLIC ${ARG_DEPS})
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
# inputs, and CTest runs that briefly.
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
        set(corpus ${PROJECT_SOURCE_DIR}/tests/data/fuzz/${name})
        add_test(NAME fuzz.${name} COMMAND ${name} --seconds=3 ${corpus})
        set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 120)
    endif()
endfunction()
