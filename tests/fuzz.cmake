# libFuzzer targets for the two filters, the cell text rule and the level clamp, driving the real
# window. They need clang and a build of their own:
#
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DNOVENIX_FUZZ=ON
#   cmake --build build-fuzz --target novenix_fuzz_celltext novenix_fuzz_level
#
# The game's library is then compiled with coverage counters and the sanitizers, so the fuzzer
# is guided by the game's own branches. .ci/steps/40-fuzz.sh runs each target for a bounded time.
option(NOVENIX_FUZZ "Build the libFuzzer targets of the filters (clang only)" OFF)

if(NOVENIX_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "NOVENIX_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()

    set(novenix_fuzz_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined
                                -fno-omit-frame-pointer)
    target_compile_options(novenix_core PRIVATE -fsanitize=fuzzer-no-link ${novenix_fuzz_sanitizers})
    # Whatever links the instrumented library also gets the sanitizers' runtime.
    target_link_options(novenix_core INTERFACE -fsanitize=address,undefined)

    foreach(name celltext level)
        qt_add_executable(novenix_fuzz_${name} fuzz/fuzz_${name}.cpp fuzz/harness.h fuzz/harness.cpp)
        target_link_libraries(novenix_fuzz_${name} PRIVATE novenix_core Qt6::Test)
        target_include_directories(novenix_fuzz_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
        novenix_target_options(novenix_fuzz_${name})
        target_compile_options(novenix_fuzz_${name} PRIVATE -fsanitize=fuzzer ${novenix_fuzz_sanitizers})
        target_link_options(novenix_fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    endforeach()
endif()
