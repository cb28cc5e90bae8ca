#!/bin/sh
# Runs bench-sprites side by side (ours in the game window and on desktop GL, SDL2's renderer, SFML 2.5,
# LÖVE 11.4, Allegro 5.2) and prints the tables. Without a display it runs under a private Xvfb
# (xvfb-run), where GL is Mesa's llvmpipe.
#   bench/sprites/run.sh [build-dir] [bench-sprites options...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../../build
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
    build=$1
    shift
fi
exe=$build/bench/sprites/bench-sprites
if [ ! -x "$exe" ]; then
    echo "run.sh: $exe not found; build the bench-sprites target first" >&2
    exit 1
fi
if ! command -v love >/dev/null 2>&1; then
    echo "run.sh: no love (Debian package love): the LÖVE rows will fail" >&2
fi

echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
if [ -n "${DISPLAY:-}" ]; then
    exec "$exe" "$@"
fi
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "run.sh: no DISPLAY and no xvfb-run (Debian package xvfb)" >&2
    exit 1
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$exe" "$@"
