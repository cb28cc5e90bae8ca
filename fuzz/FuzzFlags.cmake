# The fuzz build (KOBAL_FUZZ=ON, with clang): everything is compiled with AddressSanitizer and
# UndefinedBehaviorSanitizer, and with libFuzzer's coverage instrumentation, so the engine and the game the
# targets link are seen by the fuzzer too. Any undefined behaviour stops the run as a crash. Included from
# the top-level CMakeLists.txt before any target is made.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KOBAL_FUZZ needs clang's libFuzzer: configure a separate build directory with "
                        "CC=clang CXX=clang++ (tools/fuzz.sh does)")
endif()
if(KOBAL_SANITIZE)
    message(FATAL_ERROR "KOBAL_FUZZ brings its own sanitizers; leave KOBAL_SANITIZE empty")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                    -fno-omit-frame-pointer -gline-tables-only)
add_link_options(-fsanitize=address,undefined)
