# The browser build (emcmake cmake): the libraries come from the WebAssembly prefix that
# scripts/build-web-deps.sh builds, under the same target names the desktop build gets from pkg-config, so
# the engine and the game link them unchanged. Fontconfig and EGL have no place in a page: the engine
# maps font families to bundled files there, and draws only into the page's canvas.
set(KOBAL_WEB_PREFIX "${PROJECT_SOURCE_DIR}/build-webdeps/prefix" CACHE PATH
    "Libraries built for WebAssembly (scripts/build-web-deps.sh)")
if(NOT EXISTS "${KOBAL_WEB_PREFIX}/lib/libSDL2.a")
    message(FATAL_ERROR "No WebAssembly libraries in ${KOBAL_WEB_PREFIX}: run scripts/build-web-deps.sh")
endif()
set(KOBAL_WEB_NATIVE_BUILD "" CACHE PATH "A desktop build folder: its Resources/ go into the page's data \
file, and the browser tests compare the page with its program's screenshots")
if(NOT KOBAL_WEB_NATIVE_BUILD OR NOT EXISTS "${KOBAL_WEB_NATIVE_BUILD}/Resources/localization.xml")
    message(FATAL_ERROR "KOBAL_WEB_NATIVE_BUILD must name a desktop build with its content built \
(scripts/web.sh makes one)")
endif()
set(KOBAL_WEB_RESOURCES "${KOBAL_WEB_NATIVE_BUILD}/Resources")

# Exceptions stay on: the layout reader and the random device report failures by throwing.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

function(kobal_web_library name file)
    add_library(${name} STATIC IMPORTED GLOBAL)
    set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${KOBAL_WEB_PREFIX}/lib/${file}"
                                             INTERFACE_INCLUDE_DIRECTORIES "${ARGN}")
endfunction()

set(inc "${KOBAL_WEB_PREFIX}/include")
kobal_web_library(kobal_web_zlib libz.a "${inc}")
kobal_web_library(kobal_web_png libpng16.a "${inc}")
set_property(TARGET kobal_web_png PROPERTY INTERFACE_LINK_LIBRARIES kobal_web_zlib)
kobal_web_library(kobal_web_freetype libfreetype.a "${inc}/freetype2")
set_property(TARGET kobal_web_freetype PROPERTY INTERFACE_LINK_LIBRARIES kobal_web_zlib)
kobal_web_library(kobal_web_expat libexpat.a "${inc}")
kobal_web_library(kobal_web_sqlite libsqlite3.a "${inc}")
kobal_web_library(kobal_web_sdl2 libSDL2.a "${inc}/SDL2")
kobal_web_library(kobal_web_sdl2_mixer libSDL2_mixer.a "${inc}/SDL2")
set_property(TARGET kobal_web_sdl2_mixer PROPERTY INTERFACE_LINK_LIBRARIES kobal_web_sdl2)

# The names the engine and the game link by.
foreach(pair SDL2:sdl2 SDL2_MIXER:sdl2_mixer FREETYPE:freetype EXPAT:expat SQLITE3:sqlite PNG:png)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 alias)
    list(GET pair 1 lib)
    add_library(PkgConfig::${alias} INTERFACE IMPORTED GLOBAL)
    set_property(TARGET PkgConfig::${alias} PROPERTY INTERFACE_LINK_LIBRARIES kobal_web_${lib})
endforeach()
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL) # one thread in a page

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_property(TARGET nlohmann_json::nlohmann_json PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${inc}")
unset(inc)
