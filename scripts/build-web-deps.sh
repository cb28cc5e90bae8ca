#!/usr/bin/env bash
# Builds the libraries the game uses for WebAssembly, from Debian's source packages, into a prefix that the
# web build links against (emscripten's own ports are downloads and are not used):
#
#   zlib, libpng, expat, FreeType, SQLite, SDL2, SDL2_mixer (WAV, MP3 and OGG decoders built in),
#   nlohmann-json (headers)
#
#   scripts/build-web-deps.sh            # builds what is missing into build-webdeps/prefix
#   KOBAL_WEBDEPS_DIR=/some/dir scripts/build-web-deps.sh
#
# Each library is built once: a stamp in the prefix marks it done, and a later run skips it. The sources
# come from bookworm's source index, fetched with apt-get into a private apt state under the work folder (the
# machine's apt configuration is not touched). Each library's build output is shown as it runs (stderr);
# the prefix is printed on stdout, on its last line.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="${KOBAL_WEBDEPS_DIR:-$root/build-webdeps}"
case "$work" in /*) ;; *) work="$PWD/$work" ;; esac
prefix="$work/prefix"
src="$work/src"
jobs="${KOBAL_JOBS:-$(nproc)}"
mkdir -p "$prefix/lib" "$prefix/include" "$src"

say() { echo "build-web-deps: $*"; }

# Emscripten's tools are node programs that need Debian's node modules (acorn, ...); without them every
# link fails and configure tests fail quietly.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
for tool in emcc emcmake emconfigure emmake dpkg-source tclsh; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        say "$tool is missing; run scripts/install-deps.sh first" >&2
        exit 1
    fi
done

# --- sources -------------------------------------------------------------------------------------------------
apt_dir="$work/apt"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/none"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
          -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")
apt_ready=0
apt_index() {
    if [ "$apt_ready" = 1 ] || compgen -G "$apt_dir/lists/*Sources*" >/dev/null; then
        return 0
    fi
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/none"
    # Only the release suite: the security suite's source files are not served here.
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
        >"$apt_dir/sources.list"
    say "reading bookworm's source index" >&2
    apt-get "${apt_opts[@]}" -qq update >&2
    apt_ready=1
}

# fetch PACKAGE: unpacks the bookworm source (Debian's patches applied) and prints its folder.
fetch() {
    local pkg="$1" dir
    dir="$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$pkg-*" | head -n1)"
    if [ -z "$dir" ]; then
        apt_index
        say "fetching the source of $pkg" >&2
        (cd "$src" && apt-get "${apt_opts[@]}" -qq source "$pkg/bookworm" >/dev/null 2>"$src/$pkg.fetch.log") || {
            cat "$src/$pkg.fetch.log" >&2
            exit 1
        }
        dir="$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$pkg-*" | head -n1)"
    fi
    [ -n "$dir" ] || { say "no source folder for $pkg" >&2; exit 1; }
    echo "$dir"
}

done_stamp() { echo "$prefix/.built-$1"; }
is_built() { [ -f "$(done_stamp "$1")" ]; }
mark_built() { date -u +%FT%TZ >"$(done_stamp "$1")"; }

# Every library is optimised for size and speed alike; the game links them statically.
export CFLAGS="-O2"
export CXXFLAGS="-O2"
cmake_common=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
              -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF)

# log NAME COMMAND...: runs a build step, its output kept in a log and shown as it goes (on stderr, each
# line marked with the library's name, so a caller reading the prefix from stdout still sees the progress).
# KOBAL_WEBDEPS_QUIET=1 keeps it to the log; a failure shows the log's end either way.
log() {
    local name="$1"
    shift
    local ok=0
    if [ "${KOBAL_WEBDEPS_QUIET:-0}" = 1 ]; then
        "$@" >>"$work/$name.log" 2>&1 || ok=$?
    else
        "$@" 2>&1 | tee -a "$work/$name.log" | sed -u "s/^/  [$name] /" >&2 || ok=$?
    fi
    if [ "$ok" != 0 ]; then
        say "$name failed; the end of $work/$name.log:" >&2
        tail -n 40 "$work/$name.log" >&2
        exit 1
    fi
}

build_zlib() {
    local dir
    dir="$(fetch zlib)"
    # Its CMake wants a file Debian's tarball leaves out; its own configure builds the static library.
    (cd "$dir" && log zlib emconfigure ./configure --static --prefix="$prefix" &&
        log zlib emmake make -j"$jobs" libz.a && log zlib emmake make install)
}

build_libpng() {
    local dir
    dir="$(fetch libpng1.6)"
    log libpng emcmake cmake -S "$dir" -B "$work/obj/libpng" "${cmake_common[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
        -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_FRAMEWORK=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" \
        -DZLIB_INCLUDE_DIR="$prefix/include" -DSKIP_INSTALL_EXECUTABLES=ON
    log libpng cmake --build "$work/obj/libpng" -j "$jobs" --target install
}

build_expat() {
    local dir cm
    dir="$(fetch expat)"
    [ -d "$dir/expat" ] && dir="$dir/expat"
    # Debian's patch compares XML_DTD with 1, and the CMake template defines it empty.
    sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$dir/expat_config.h.cmake"
    log expat emcmake cmake -S "$dir" -B "$work/obj/expat" "${cmake_common[@]}" -DEXPAT_SHARED_LIBS=OFF \
        -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
        -DEXPAT_BUILD_PKGCONFIG=ON
    log expat cmake --build "$work/obj/expat" -j "$jobs" --target install
}

build_freetype() {
    local dir
    dir="$(fetch freetype)"
    log freetype emcmake cmake -S "$dir" -B "$work/obj/freetype" "${cmake_common[@]}" -DFT_DISABLE_HARFBUZZ=ON \
        -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON \
        -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
    log freetype cmake --build "$work/obj/freetype" -j "$jobs" --target install
}

build_sqlite() {
    local dir obj
    dir="$(fetch sqlite3)"
    obj="$work/obj/sqlite"
    mkdir -p "$obj"
    # The amalgamation is generated on the build machine (it needs tclsh), then compiled for the browser:
    # one thread, no extension loading.
    if [ ! -f "$obj/sqlite3.c" ]; then
        (cd "$obj" && log sqlite "$dir/configure" --disable-tcl --disable-readline && log sqlite make sqlite3.c)
    fi
    log sqlite emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 \
        -c "$obj/sqlite3.c" -o "$obj/sqlite3.o"
    rm -f "$prefix/lib/libsqlite3.a"
    log sqlite emar rcs "$prefix/lib/libsqlite3.a" "$obj/sqlite3.o"
    cp "$obj/sqlite3.h" "$obj/sqlite3ext.h" "$prefix/include/"
}

build_sdl2() {
    local dir
    dir="$(fetch libsdl2)"
    log sdl2 emcmake cmake -S "$dir" -B "$work/obj/sdl2" "${cmake_common[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
        -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF -DSDL_ASSEMBLY=OFF -DSDL_CPUINFO=OFF
    log sdl2 cmake --build "$work/obj/sdl2" -j "$jobs" --target install
}

build_sdl2_mixer() {
    local dir
    dir="$(fetch libsdl2-mixer)"
    # Pointed at our SDL2: emscripten's own SDL2 configuration would try to download a port.
    log sdl2_mixer emcmake cmake -S "$dir" -B "$work/obj/sdl2_mixer" "${cmake_common[@]}" \
        -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_INSTALL=ON \
        -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_MP3=ON \
        -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_OPUS=OFF \
        -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_WAVPACK=OFF \
        -DSDL2MIXER_CMD=OFF
    log sdl2_mixer cmake --build "$work/obj/sdl2_mixer" -j "$jobs" --target install
}

build_json() {
    local dir
    dir="$(fetch nlohmann-json3)"
    log json emcmake cmake -S "$dir" -B "$work/obj/json" "${cmake_common[@]}" -DJSON_BuildTests=OFF \
        -DJSON_Install=ON -DJSON_MultipleHeaders=OFF
    log json cmake --build "$work/obj/json" --target install
}

start=$(date +%s)
for lib in zlib libpng expat freetype sqlite sdl2 sdl2_mixer json; do
    if is_built "$lib"; then
        continue
    fi
    say "building $lib" >&2
    : >"$work/$lib.log"
    "build_$lib"
    mark_built "$lib"
done
say "ready in $(($(date +%s) - start)) s" >&2
echo "$prefix"
