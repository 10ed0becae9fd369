# The few kinds of target that the project has.

# qv_sources(<variable> <pattern>...): the files that match, here and in the folders below.
function(qv_sources variable)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${ARGN})
    set(${variable} ${files} PARENT_SCOPE)
endfunction()

# qv_add_library(<name> SOURCES <pattern>... [USES <target>...] [NOT_FUZZED])
# NOT_FUZZED is for code outside the product, whose coverage would only distract the fuzzer.
function(qv_add_library name)
    cmake_parse_arguments(ARG "NOT_FUZZED" "" "SOURCES;USES" ${ARGN})
    qv_sources(sources ${ARG_SOURCES})
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC qv_headers ${ARG_USES} PRIVATE qv_warnings)
    if(QV_CHECKS STREQUAL "sanitize" AND NOT ARG_NOT_FUZZED)
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
endfunction()

# qv_inlined_sources(<pattern>...): files whose loops go through accessors that the checks make look large, so that
# -O1 would call them out of line. Under the sanitizers they are inlined and keep every check: the checks of the
# undefined behaviour sanitizer and of the library's assertions are in the code before it is inlined, and coverage
# and the address sanitizer instrument it afterwards.
function(qv_inlined_sources)
    if(QV_CHECKS STREQUAL "sanitize")
        qv_sources(sources ${ARGN})
        set_property(SOURCE ${sources} APPEND PROPERTY COMPILE_OPTIONS -mllvm -inline-threshold=1000)
    endif()
endfunction()

# qv_arithmetic_sources(<pattern>...): files of tight loops over samples, made bearable under the sanitizers.
# They are inlined as above. The fuzzer follows their branches without recording what they compare, which would take
# half its time and tell it nothing about the input's bytes.
function(qv_arithmetic_sources)
    qv_inlined_sources(${ARGN})
    if(QV_CHECKS STREQUAL "sanitize")
        qv_sources(sources ${ARGN})
        set_property(SOURCE ${sources} APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
    endif()
endfunction()

# qv_add_program(<name> SOURCES <pattern>... [USES <target>...])
function(qv_add_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;USES" ${ARGN})
    qv_sources(sources ${ARG_SOURCES})
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE qv_headers qv_warnings ${ARG_USES})
endfunction()

# qv_add_test(<name> LABEL <label> SOURCES <pattern>... [USES <target>...] [LOCK <resource>]
#             [PROPERTIES <test property> <value>...])
# Each test case runs in a process of its own. Cases with the same LOCK never run side by side.
# Suites named ...Sweep repeat a scenario over many inputs; they are left to the two Linux builds.
function(qv_add_test name)
    cmake_parse_arguments(ARG "" "LABEL;LOCK" "SOURCES;USES;PROPERTIES" ${ARGN})
    qv_add_program(${name} SOURCES ${ARG_SOURCES} USES ${ARG_USES} qv_test_support gtest_main)
    # Test bodies are many and run once: they should compile fast rather than run fast.
    target_compile_options(${name} PRIVATE -O0)
    set(properties LABELS ${ARG_LABEL} ${ARG_PROPERTIES})
    if(ARG_LOCK)
        list(APPEND properties RESOURCE_LOCK ${ARG_LOCK})
    endif()
    set(filter "*")
    if(WIN32)
        set(filter "-*Sweep.*")
        # Wine keeps a thread for every 63 waiting work items that have fired, and each reserves the program's stack
        # size, 2 MB by MinGW's default: a long test would run out of address space on that alone. 1 MB is the usual
        # size on Windows, and the flag lets Wine give the program 4 GB instead of 2.
        target_link_options(${name} PRIVATE -Wl,--large-address-aware -Wl,--stack,0x100000)
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES TEST_FILTER ${filter}
                         PROPERTIES ${properties})
endfunction()

# qv_add_fuzzer(<name> LABEL <label> USES <target>...)
# Builds fuzz_<name> from <name>_fuzz.cpp; a test replays corpus/<name>.
function(qv_add_fuzzer name)
    cmake_parse_arguments(ARG "" "LABEL" "USES" ${ARGN})
    qv_add_program(fuzz_${name} SOURCES ${name}_fuzz.cpp USES ${ARG_USES})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME fuzz_corpus.${name} COMMAND fuzz_${name} -runs=0 ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
    set_tests_properties(fuzz_corpus.${name} PROPERTIES LABELS ${ARG_LABEL})
endfunction()

# qv_add_benchmark(<name> USES <target>...): builds bench_<name> from <name>_bench.cpp.
function(qv_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "USES" ${ARGN})
    qv_add_program(bench_${name} SOURCES ${name}_bench.cpp USES ${ARG_USES} qv_bench_figures)
endfunction()

# qv_add_folders(<folder>...)
function(qv_add_folders)
    foreach(folder IN LISTS ARGN)
        add_subdirectory(${folder})
    endforeach()
endfunction()
