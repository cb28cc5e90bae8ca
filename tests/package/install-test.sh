#!/usr/bin/env bash
# The Debian package installed as a player installs it, in a throw-away Debian 12 root:
#
#   tests/package/install-test.sh build-release/kobal-slots_VERSION_amd64.deb
#
# mmdebstrap makes a minimal root (apt and what it needs, from the same Debian archive as this machine's
# apt), then, inside it: `apt-get install ./kobal-slots_*.deb` pulls the dependencies the package names;
# the installed /usr/games/kobal-slots plays the first run headless as a new player, with a fresh HOME and
# no --resources or --data-dir, so it must find its content from its own place and save where a player's
# save belongs ($HOME/.local/share/kobal-slots/); the save holds the name typed, and the lobby is drawn
# (with the GL driver the package recommends); `apt-get purge` and
# `apt-get autoremove --purge` take the package and its dependencies away again, and no file is left
# behind but the player's save. The root is removed at the end, whatever happened. Needs root.
set -euo pipefail

fail() {
    echo "install-test: FAILED: $*" >&2
    exit 1
}

# --- inside: run by mmdebstrap as its customize hook, with the root's path ---------------------------------
if [ "${1:-}" = "--inside" ]; then
    root=$2
    deb=$3
    home=/home/player
    save=$home/.local/share/kobal-slots
    in_root() { chroot "$root" "$@"; }
    # Every path of the root but the bookkeeping installs and removals change (apt's and dpkg's records,
    # caches, logs) and the mounted file systems.
    files() {
        (cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./run \
            -o -path ./tmp -o -path ./var/lib/dpkg -o -path ./var/lib/apt -o -path ./var/cache \
            -o -path ./var/log \) -prune -o -print | sort)
    }

    mkdir -p "$root$home"
    chown 1000:1000 "$root$home"
    files > "$root/tmp/files-before"

    echo "install-test: apt-get install ./$(basename "$deb")"
    cp "$deb" "$root/tmp/"
    in_root sh -c "cd /tmp && DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o APT::Install-Recommends=true ./$(basename "$deb")" \
        > "$root/tmp/apt-install.log" 2>&1 || { cat "$root/tmp/apt-install.log"; fail "apt-get install"; }
    in_root dpkg-query -W -f='${Status}\n' kobal-slots | grep -q "install ok installed" ||
        fail "dpkg does not report kobal-slots as installed"
    in_root dpkg -L kobal-slots | sort > "$root/tmp/package-files"
    for path in /usr/games/kobal-slots /usr/share/games/kobal-slots/localization.xml \
        /usr/share/applications/com.kobal.slotmachine.desktop /usr/share/man/man6/kobal-slots.6.gz; do
        grep -qx "$path" "$root/tmp/package-files" || fail "the package installs no $path"
    done
    version=$(in_root /usr/games/kobal-slots --version)
    [ "$version" = "kobal-slots $(dpkg-deb -f "$deb" Version)" ] ||
        fail "kobal-slots --version says '$version', the package is $(dpkg-deb -f "$deb" Version)"

    echo "install-test: the first run, headless, as a new player"
    cat > "$root/tmp/first-run.txt" <<'SCRIPT'
wait 8
tap sprite_next
tap sprite_next
tap sprite_next
tap input_name
type Tourist
tap button_ok
tap sprite_next
wait 1
shot /tmp/lobby.png
key back
wait 1
SCRIPT
    status=0
    in_root env -i HOME=$home PATH=/usr/local/bin:/usr/bin:/bin:/usr/games LANG=C.UTF-8 \
        KOBAL_LOG_LEVEL=warning setpriv --reuid=1000 --regid=1000 --clear-groups \
        /usr/games/kobal-slots --headless --lang en --script /tmp/first-run.txt \
        > "$root/tmp/game.log" 2>&1 || status=$?
    cat "$root/tmp/game.log"
    [ "$status" -eq 0 ] || fail "the installed game ended with status $status"
    db=$root$save/KobalDataBaseFile/slotMachine.db
    [ -f "$db" ] || fail "no save at $save/KobalDataBaseFile/slotMachine.db"
    name=$(python3 -c 'import sqlite3, sys
print(sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True).execute(
    "select name from kobal_slotmachine_table where ID = 0").fetchone()[0])' "$db")
    [ "$name" = "Tourist" ] || fail "the save holds the name '$name', not the one typed"
    find "$root$home" -mindepth 1 | sed "s|^$root$home/||" | sort > "$root/tmp/home-files"
    # Besides the save, only the caches the libraries keep for themselves (fontconfig's, Mesa's shaders).
    if grep -v -e '^\.local$' -e '^\.local/share$' -e '^\.local/share/kobal-slots\(/.*\)\?$' \
        -e '^\.cache\(/.*\)\?$' "$root/tmp/home-files"; then
        fail "the game wrote outside $save and ~/.cache (above)"
    fi
    [ "$(head -c 8 "$root/tmp/lobby.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] &&
        [ "$(stat -c %s "$root/tmp/lobby.png")" -gt 100000 ] ||
        fail "the lobby's screenshot was not drawn (no GL driver in the root?)"

    echo "install-test: apt-get purge kobal-slots, apt-get autoremove --purge"
    in_root sh -c "DEBIAN_FRONTEND=noninteractive apt-get purge -y -q kobal-slots &&
        DEBIAN_FRONTEND=noninteractive apt-get autoremove --purge -y -q" > "$root/tmp/apt-purge.log" 2>&1 ||
        { cat "$root/tmp/apt-purge.log"; fail "apt-get purge"; }
    if in_root dpkg-query -W kobal-slots > /dev/null 2>&1 &&
        ! in_root dpkg-query -W -f='${Status}' kobal-slots | grep -q "not-installed"; then
        fail "dpkg still knows kobal-slots after the purge"
    fi
    while read -r path; do
        [ -d "$root$path" ] || [ ! -e "$root$path" ] || fail "the purge left the package's $path"
    done < "$root/tmp/package-files"
    files > "$root/tmp/files-after"
    # The backups of the user and group files are the dependencies' (a system user added and taken away);
    # the player's ~/.cache, the libraries' (checked above).
    left=$(comm -13 "$root/tmp/files-before" "$root/tmp/files-after" |
        grep -v -x -e "\./${home#/}/\.local" -e "\./${home#/}/\.local/share" -e "\./${save#/}.*" \
            -e "\./${home#/}/\.cache.*" -e '\./etc/\(passwd\|group\|shadow\|gshadow\)-' || true)
    [ -z "$left" ] || fail "left behind after the purge: $left"
    [ -f "$db" ] || fail "the purge took the player's save"
    echo "install-test: installed, played, saved in $save, purged; only the save is left"
    touch "$root/tmp/install-test-passed"
    exit 0
fi

# --- outside: make the root and run the test in it ---------------------------------------------------------
[ $# -eq 1 ] || { echo "usage: install-test.sh kobal-slots_VERSION_amd64.deb" >&2; exit 2; }
deb=$(realpath "$1")
[ -f "$deb" ] || fail "no package $1"
[ "$(id -u)" -eq 0 ] || fail "needs root (mmdebstrap --mode=root, chroot)"
# The archive this machine's apt uses, so the root is made from the same place.
sources=()
for f in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list; do
    if [ -s "$f" ]; then
        sources=("$f")
        break
    fi
done
[ ${#sources[@]} -gt 0 ] || sources=(http://deb.debian.org/debian)

root=$(mktemp -d /tmp/kobal-install-test.XXXXXX)
trap 'rm -rf "$root"' EXIT
self=$(realpath "$0")
# The customize hook runs with the root's proc, sys and dev mounted; its failure fails mmdebstrap.
mmdebstrap --quiet --mode=root --variant=apt --include=ca-certificates \
    --customize-hook="\"$self\" --inside \"\$1\" \"$deb\"" \
    --customize-hook='test -f "$1/tmp/install-test-passed"' \
    bookworm "$root" "${sources[@]}" < /dev/null
echo "install-test: 1 passed, 0 failed"
