#!/usr/bin/env bash
# The content the web page downloads, made from the desktop build's Resources/ (which stays as it is):
#   - the loose pictures under image/ and fonts/ that are also on an atlas page are left out (the texture
#     cache finds them on their page; particles look for their files, which stay);
#   - every picture is recompressed losslessly (optipng: the same pixels, fewer bytes);
#   - the music is encoded again in mono at 32 kbit/s and 24 kHz, enough for a phone's speaker (the
#     effects stay as they are);
#   - the system font is the Chinese font cut down to the characters the game's texts use (pyftsubset).
#
#   web-resources.sh RESOURCES OUT FONT TEXT-SOURCE...
# TEXT-SOURCE: the files and folders whose texts the font must cover (see game_chars.py).
set -euo pipefail
src="$1" out="$2" font="$3"
shift 3
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
python=/usr/bin/python3 # Debian's, with fonttools
jobs="${KOBAL_JOBS:-4}"

rm -rf "$out.tmp"
cp -a "$src" "$out.tmp"

# Loose pictures that are on an atlas page.
"$python" - "$out.tmp" <<'PY'
import json, os, sys
root = sys.argv[1]
index = json.load(open(os.path.join(root, 'atlas', 'atlas.json')))
gone = 0
for path in index['images']:
    if path.startswith(('image/', 'fonts/')) and os.path.isfile(os.path.join(root, path)):
        os.remove(os.path.join(root, path))
        gone += 1
print(f'web-resources: {gone} loose pictures are on atlas pages and left out')
PY

find "$out.tmp" -name '*.png' -print0 | xargs -0 -n 4 -P "$jobs" optipng -quiet -o2 -strip all

for music in "$out.tmp"/sound/music_*.mp3 "$out.tmp"/sound/loadingmusic.mp3; do
    [ -f "$music" ] || continue
    lame --quiet --mp3input -m m -b 32 --resample 24 "$music" "$music.web" && mv "$music.web" "$music"
done

mkdir -p "$out.tmp/system-fonts"
"$python" "$here/game_chars.py" "$@" >"$out.tmp/font-chars.txt"
pyftsubset "$font" --font-number=0 --text-file="$out.tmp/font-chars.txt" --layout-features='*' \
    --glyph-names --notdef-outline --name-IDs='*' --name-languages='*' --hinting \
    --output-file="$out.tmp/system-fonts/wqy-microhei.ttf"
rm "$out.tmp/font-chars.txt"

rm -rf "$out"
mv "$out.tmp" "$out"
echo "web-resources: $(du -sb "$out" | cut -f1) bytes in $out"
