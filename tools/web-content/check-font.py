"""Fails (exit 1, naming each character and a file it is in) when a text of the game or its content has a
character the font lacks.
    check-font.py FONT SOURCE...   (files, or folders searched as game_chars.py does)"""
import sys
from pathlib import Path

from fontTools.ttLib import TTFont

sys.path.insert(0, str(Path(__file__).parent))
import game_chars  # noqa: E402

font, *args = sys.argv[1:]
cmap = TTFont(font, fontNumber=0).getBestCmap()
missing = {}
for path in game_chars.sources(args):
    for text in game_chars.texts_of(path):
        for c in text:
            if c >= ' ' and c != '\x7f' and ord(c) not in cmap:
                missing.setdefault(c, str(path))
for c, where in sorted(missing.items()):
    print(f'check-font: {font} has no glyph for {c!r} (U+{ord(c):04X}), used in {where}')
if missing:
    sys.exit(1)
print(f'check-font: {font} covers every character of {len(game_chars.sources(args))} files')
