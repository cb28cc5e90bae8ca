#!/usr/bin/env bash
# The home-screen icon: the 777 machine's lobby button (art SVG) centred on a square of the app's colour,
# rendered at SIZE x SIZE pixels.
#   make-icon.sh ART.svg SIZE OUT.png
set -euo pipefail
art="$1" size="$2" out="$3"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# The art's own <svg> element, nested in the square (its XML declaration and comments left out).
inner="$(sed -e 's/<?xml[^>]*?>//' -e 's/<!--.*-->//' "$art" |
    sed -e '0,/<svg /{/<svg /{s/ width="[^"]*"//;s/ height="[^"]*"//;s/<svg /<svg x="32" y="136" width="448" height="240" /}}')"
cat >"$tmp/icon.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="512" height="512" viewBox="0 0 512 512">
<defs><radialGradient id="icon-bg" cx="0.5" cy="0.4" r="0.75"><stop offset="0" stop-color="#a8163a"/><stop offset="1" stop-color="#3a0614"/></radialGradient></defs>
<rect width="512" height="512" fill="url(#icon-bg)"/>
$inner
</svg>
SVG
rsvg-convert -w "$size" -h "$size" -o "$out" "$tmp/icon.svg"
