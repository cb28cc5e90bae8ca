#!/usr/bin/env bash
# Installs what is missing, builds the game and its content, and starts it in a window.
# Arguments go to the program (try --help). With no display, the program says how to run headless.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KOBAL_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target kobal-slots resources
exec "$build/proj.linux/kobal-slots" "$@"
