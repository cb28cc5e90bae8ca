#!/usr/bin/env bash
# Builds the Debian package of the desktop game from the Release build: kobal-slots_VERSION_amd64.deb in
# the build folder (CPack's DEB generator; the libraries it depends on found by dpkg-shlibdeps).
#
#   scripts/package.sh                          # build-release/, the Release build with warnings as errors
#   scripts/package.sh --build-dir build-pkg    # another build folder
#   scripts/package.sh --check                  # then lintian, the desktop entry's and the metadata's
#                                               # validators, and the window's class against the entry
#
# Installs what is missing first (Debian 12; root or sudo the first time). The program goes to /usr/games,
# its content to /usr/share/games/kobal-slots. To install the package: sudo apt-get install ./kobal-slots_*.deb
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-release"
check=0
while [ $# -gt 0 ]; do
    case "$1" in
        --build-dir) build="$2"; shift 2 ;;
        --check) check=1; shift ;;
        *) echo "package.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
case "$build" in /*) ;; *) build="$root/$build" ;; esac

"$root/scripts/install-deps.sh"
if [ "$check" -eq 1 ]; then
    "$root/scripts/install-deps.sh" "$root/scripts/debian-packages-check.txt"
fi

# The Release build as scripts/test.sh makes and tests it (the same switches, so nothing is rebuilt), for
# the /usr prefix; packing builds only what the package holds, not the tests and benchmarks.
cmake -S "$root" -B "$build" -DKOBAL_WERROR=ON -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON > /dev/null
cmake --build "$build" -j "$(nproc)" --target kobal-slots resources desktop-files
rm -f "$build"/kobal-slots_*.deb
(cd "$build" && cpack -G DEB > "$build/cpack.log") || { cat "$build/cpack.log"; exit 1; }
deb=$(ls "$build"/kobal-slots_*_amd64.deb)
echo "package.sh: $deb ($(du -h "$deb" | cut -f1))"
tree=$(mktemp -d /tmp/kobal-package.XXXXXX)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"

# The screenshot the metadata names (to publish at the homepage's screenshots/lobby.png): the lobby as a new
# player sees it once the guide is done and the daily bonus collected, drawn headless by the packed program.
mkdir -p "$build/screenshots"
printf '%s\n' "wait 8" "tap sprite_next" "tap sprite_next" "tap sprite_next" "tap input_name" "type Player" \
    "tap button_ok" "tap sprite_next" "wait 1" "tap button_get" "wait 3" "shot $build/screenshots/lobby.png" "quit" > "$tree/shot.txt"
SDL_AUDIODRIVER=dummy KOBAL_LOG_LEVEL=error "$tree/usr/games/kobal-slots" --headless --lang en \
    --data-dir "$tree/shot-save" --script "$tree/shot.txt"
echo "package.sh: $build/screenshots/lobby.png"
[ "$check" -eq 1 ] || exit 0

# --- checks -------------------------------------------------------------------------------------------------
failures=0
checked() {
    local what=$1
    shift
    if "$@"; then
        echo "package.sh: ok: $what"
    else
        echo "package.sh: FAILED: $what" >&2
        failures=$((failures + 1))
    fi
}
entry=$(ls "$tree"/usr/share/applications/*.desktop)
metainfo=$(ls "$tree"/usr/share/metainfo/*.metainfo.xml)

# lintian's errors and warnings fail the check (its informational tags are listed, and pass).
checked "lintian" lintian --display-info --fail-on error,warning "$deb"
checked "desktop-file-validate" desktop-file-validate "$entry"
checked "appstreamcli validate --no-net" appstreamcli validate --no-net "$metainfo"
checked "appstreamcli validate-tree --no-net (the entry, its icon and the metadata together)" \
    appstreamcli validate-tree --no-net "$tree"

# The window's class is the entry's StartupWMClass, so the desktop matches the window to the entry and shows
# its icon: the unpacked program (finding its content from its own place) opens its window under Xvfb.
window_class_matches() {
    local want display xvfb game found="" i
    want=$(sed -n 's/^StartupWMClass=//p' "$entry")
    [ "$want" = "$(basename "$entry" .desktop)" ] || { echo "StartupWMClass '$want' is not the entry's name"; return 1; }
    exec 3< <(Xvfb -displayfd 1 -nolisten tcp -screen 0 800x1200x24 2>/dev/null)
    xvfb=$!
    read -r -t 20 display <&3 || { echo "Xvfb did not start"; return 1; }
    DISPLAY=":$display" SDL_AUDIODRIVER=dummy "$tree/usr/games/kobal-slots" --mute --data-dir "$tree/save" \
        > "$tree/window.log" 2>&1 &
    game=$!
    for i in $(seq 1 100); do
        found=$(DISPLAY=":$display" xwininfo -root -tree 2>/dev/null | sed -n 's/.*": ("\([^"]*\)" "\([^"]*\)").*/\1 \2/p' | head -n1)
        [ -n "$found" ] && break
        kill -0 "$game" 2>/dev/null || break
        sleep 0.2
    done
    kill "$game" 2>/dev/null || true
    wait "$game" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    exec 3<&-
    if [ "$found" != "$want $want" ]; then
        echo "the window's class is '${found:-none}', the entry's StartupWMClass '$want'"
        cat "$tree/window.log"
        return 1
    fi
}
checked "the window's class is the desktop entry's" window_class_matches

# --jvm takes the Java host's classes from the package (the Java VM is this machine's JDK).
jvm_host_from_package() {
    local log=$tree/jvm.log
    SDL_AUDIODRIVER=dummy KOBAL_LOG_LEVEL=info "$tree/usr/games/kobal-slots" --jvm --headless --mute \
        --seconds 1 --data-dir "$tree/jvm-save" > "$log" 2>&1 || { cat "$log"; return 1; }
    grep -q "Java host: $tree/usr/.*share/games/kobal-slots/kobal-host.jar" "$log" || { cat "$log"; return 1; }
}
checked "kobal-slots --jvm runs the Java host the package holds" jvm_host_from_package

if [ "$failures" -ne 0 ]; then
    echo "package.sh: $failures checks failed" >&2
    exit 1
fi
echo "package.sh: all checks passed"
