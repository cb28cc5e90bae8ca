#!/usr/bin/env bash
# The game in a web page, in one command: installs what is missing (Debian 12), builds the WebAssembly
# libraries when they are missing (scripts/build-web-deps.sh), the desktop build's content, and the web
# game, prints the sizes of what the page downloads, then serves it on 127.0.0.1 and prints the address.
#
#   scripts/web.sh                 # serves on port 8080
#   scripts/web.sh --port 9000
#   scripts/web.sh --no-serve      # builds only
#   scripts/web.sh --test          # builds, then runs the browser suite (ctest in the web build) instead
#
# Build folders: build/ (desktop, for the content; KOBAL_BUILD_DIR), build-web/ (KOBAL_WEB_BUILD_DIR),
# build-webdeps/ (the libraries; KOBAL_WEBDEPS_DIR).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
native="${KOBAL_BUILD_DIR:-$root/build}"
web="${KOBAL_WEB_BUILD_DIR:-$root/build-web}"
port=8080
serve=1
test=0
while [ $# -gt 0 ]; do
    case "$1" in
        --port) port="$2"; shift 2 ;;
        --no-serve) serve=0; shift ;;
        --test) test=1; serve=0; shift ;;
        *) echo "web.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
case "$native" in /*) ;; *) native="$PWD/$native" ;; esac
case "$web" in /*) ;; *) web="$PWD/$web" ;; esac
jobs="${KOBAL_JOBS:-$(nproc)}"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

"$root/scripts/install-deps.sh"
prefix="$(KOBAL_JOBS="$jobs" "$root/scripts/build-web-deps.sh" | tail -n1)"

# The content is made by the desktop tools; the desktop program takes the screenshots the browser tests
# compare with.
cmake -S "$root" -B "$native" >/dev/null
cmake --build "$native" -j "$jobs" --target resources kobal-slots

emcmake cmake -S "$root" -B "$web" -DCMAKE_BUILD_TYPE=Release -DKOBAL_WEB_PREFIX="$prefix" \
    -DKOBAL_WEB_NATIVE_BUILD="$native" >/dev/null
if [ "$test" = 1 ]; then
    cmake --build "$web" -j "$jobs" # the page and the tests' node packages
else
    cmake --build "$web" -j "$jobs" --target kobal-slots-page
fi

echo "web.sh: what the page downloads (raw, gzip -9):"
for f in "$web"/web/{index.html,kobal-page.js,kobal-slots.js,kobal-slots.wasm,kobal-slots.data,kobal-slots-more.js,kobal-slots-more.data}; do
    printf '  %-21s %10d bytes  %10d bytes\n' "$(basename "$f")" "$(stat -c %s "$f")" "$(gzip -9c "$f" | wc -c)"
done

if [ "$test" = 1 ]; then
    exec ctest --test-dir "$web" --output-on-failure
fi
if [ "$serve" = 1 ]; then
    echo "web.sh: open the address below in a browser; Ctrl-C stops the server."
    exec node "$root/tests/web/serve.mjs" "$web/web" "$port"
fi
