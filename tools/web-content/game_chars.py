"""The characters the game can draw with its system font: every character of the localization file's texts,
of the layouts' texts, and of the string literals of the game's and its hosts' code, with printable ASCII
(names the player types, numbers the game formats). Used to cut the Chinese font down for the web page and
to check that the cut font covers every text."""
import json
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

# The characters FreeType's auto-hinter measures a CJK font by (its blue zones): kept so that the cut font
# is hinted as the whole font is, and draws the same pixels.
HINTING_CHARS = ('他们你來們到和地对對就席我时時會来為能舰說说这這齊'
                 '军同已愿既星是景民照现現理用置要軍那配里開雷露面顾'
                 '个为人他以们你來個們到和大对對就我时時有来為要說说'
                 '主些因它想意理生當看着置者自著裡过还进進過道還里面'
                 '些们你來們到和地她将將就年得情最样樣理能說说这這通'
                 '即吗吧听呢品响嗎師幸怎日是沒离自要說说邊這那里面')

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def layout_texts(node, out):
    if isinstance(node, dict):
        for key, value in node.items():
            if isinstance(value, str):
                out.append(value)
            else:
                layout_texts(value, out)
    elif isinstance(node, list):
        for value in node:
            layout_texts(value, out)


def texts_of(path):
    path = Path(path)
    text = path.read_text(encoding='utf-8')
    if path.suffix == '.xml':
        return [e.text or '' for e in ET.fromstring(text).iter()]
    if path.suffix == '.csb':
        out = []
        layout_texts(json.loads(text), out)
        return out
    return LITERAL.findall(text)  # code: its string literals


def chars_of(paths):
    chars = {chr(c) for c in range(0x20, 0x7f)}
    chars.update(HINTING_CHARS)
    for path in paths:
        for text in texts_of(path):
            chars.update(c for c in text if c >= ' ' and c != '\x7f')
    return chars


def sources(args):
    """Files named on the command line, folders searched for the kinds of file above."""
    out = []
    for arg in args:
        p = Path(arg)
        if p.is_dir():
            out += sorted(f for f in p.rglob('*') if f.suffix in ('.xml', '.csb', '.cpp', '.h') and f.is_file())
        else:
            out.append(p)
    return out


if __name__ == '__main__':
    sys.stdout.write(''.join(sorted(chars_of(sources(sys.argv[1:])))))
