#!/usr/bin/env python3
"""Splits the page's content into its two packages.

    split-packages.py CONTENT FIRST-LIST FIRST-OUT LATER-OUT

CONTENT is the page's content folder (web-resources/); FIRST-LIST names what the first package holds (one
content path a line, "#" comments; a path ending in "/" takes every file under it; a picture listed, or under
a listed folder, that is on an atlas page brings its page). FIRST-OUT and LATER-OUT are made afresh, with
hard links to the files of CONTENT (copies where links cannot be made). The first package also gets
"later-content.txt": the content paths of the second, one a line, which the game waits for, and
"later-size.txt": the second package's size in bytes (its files' sizes added up, as the packager joins them),
from which the page shows how far its download has come.
"""
import json
import os
import shutil
import sys

LATER_LIST = 'later-content.txt'
LATER_SIZE = 'later-size.txt'


def main():
    content, first_list, first_out, later_out = sys.argv[1:5]
    wanted = []
    with open(first_list, encoding='utf-8') as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith('#'):
                wanted.append(line)

    files = []
    for folder, _, names in os.walk(content):
        for name in names:
            files.append(os.path.relpath(os.path.join(folder, name), content).replace(os.sep, '/'))
    files.sort()

    def listed(path):
        return any(path == w or (w.endswith('/') and path.startswith(w)) for w in wanted)

    first = {path for path in files if listed(path)}
    known = set(files)
    index_path = os.path.join(content, 'atlas', 'atlas.json')
    if os.path.isfile(index_path):
        with open(index_path, encoding='utf-8') as f:
            index = json.load(f)
        for picture, where in index['images'].items():
            known.add(picture)
            if listed(picture):
                first.add(index['pages'][where['page']]['file'])
    unknown = [w for w in wanted if not w.endswith('/') and w not in known]
    if unknown:
        sys.exit(f'split-packages: {first_list} names what the content does not have: {", ".join(unknown)}')
    later = [path for path in files if path not in first]

    for out, paths in ((first_out, sorted(first)), (later_out, later)):
        shutil.rmtree(out, ignore_errors=True)
        for path in paths:
            target = os.path.join(out, path)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            try:
                os.link(os.path.join(content, path), target)
            except OSError:
                shutil.copy2(os.path.join(content, path), target)
    with open(os.path.join(first_out, LATER_LIST), 'w', encoding='utf-8') as f:
        f.write(''.join(path + '\n' for path in later))

    def size(paths):
        return sum(os.path.getsize(os.path.join(content, p)) for p in paths)
    with open(os.path.join(first_out, LATER_SIZE), 'w', encoding='utf-8') as f:
        f.write(f'{size(later)}\n')
    print(f'split-packages: first package {len(first)} files, {size(first)} bytes; '
          f'second {len(later)} files, {size(later)} bytes')


if __name__ == '__main__':
    main()
