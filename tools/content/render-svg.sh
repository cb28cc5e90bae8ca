#!/bin/bash
# render-svg.sh SRC.svg OUT.png [WxH]
# Renders one SVG of content/ to PNG with rsvg-convert. The PNG is WxH when given (the desktop icon at each
# of its sizes); otherwise it takes the SVG's own width and height unless the SVG carries a comment
# "png-size: WxH" (e.g. art drawn at 72 units and shipped at 36 px).
set -euo pipefail
if [ $# -lt 2 ] || [ $# -gt 3 ] || { [ $# -eq 3 ] && ! [[ $3 =~ ^[0-9]+x[0-9]+$ ]]; }; then
    echo "usage: render-svg.sh SRC.svg OUT.png [WxH]" >&2
    exit 2
fi
src=$1
out=$2
size_args=()
if [ $# -eq 3 ]; then
    size=$3
else
    size=$(grep -o -m1 'png-size: *[0-9]\+x[0-9]\+' "$src" | sed 's/png-size: *//' || true)
fi
if [ -n "$size" ]; then
    size_args=(-w "${size%x*}" -h "${size#*x}")
fi
mkdir -p "$(dirname "$out")"
tmp="$out.tmp.$$"
trap 'rm -f "$tmp"' EXIT
rsvg-convert "${size_args[@]}" -f png -o "$tmp" "$src"
mv "$tmp" "$out"
