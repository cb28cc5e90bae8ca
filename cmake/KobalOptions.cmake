# Warnings, warnings-as-errors and sanitizer switches shared by every target of the project.
option(KOBAL_WERROR "Treat compiler warnings as errors" OFF)
set(KOBAL_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, 'address,undefined' or 'thread'")

if(KOBAL_SANITIZE)
    add_compile_options(-fsanitize=${KOBAL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${KOBAL_SANITIZE})
endif()

function(kobal_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                             -Wold-style-cast -Wcast-align -Woverloaded-virtual
                                             -Wnull-dereference -Wformat=2
                                             -Wimplicit-fallthrough)
    if(KOBAL_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
