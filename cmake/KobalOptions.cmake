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

# Release builds are what the Debian package ships (scripts/package.sh): hardened as Debian builds its own,
# with the libc calls whose buffer sizes are known checked (fortified) and every symbol bound at start so the
# relocations can be read-only for the whole run.
if(NOT EMSCRIPTEN)
    add_compile_options("$<$<CONFIG:Release>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    add_link_options("$<$<CONFIG:Release>:LINKER:-z,relro,-z,now>")
endif()
