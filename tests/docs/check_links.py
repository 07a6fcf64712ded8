#!/usr/bin/env python3
"""Checks that every relative link and #anchor in the given Markdown files
resolves: the file or folder exists, and an anchor names a heading of the
target file as GitHub makes heading anchors. Prints one line per broken link
and exits 1 when there is any; 2 for bad usage.

Usage: check_links.py ROOT FILE...  (FILEs relative to ROOT; globs allowed)
"""
import glob
import os
import re
import sys
import unicodedata

FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})")
HEADING = re.compile(r"^ {0,3}(#{1,6})[ \t]+(.*?)[ \t]*#*[ \t]*$")
# [text](target) and ![alt](target); the target ends at a space (a title
# follows) or at the closing parenthesis.
LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
CODE_SPAN = re.compile(r"(`+)(?:.+?)\1")


def prose_lines(text):
    """The file's lines outside fenced code blocks, with their numbers."""
    fence = None
    for number, line in enumerate(text.splitlines(), 1):
        m = FENCE.match(line)
        if fence:
            if m and m.group(1)[0] == fence[0] and len(m.group(1)) >= len(fence):
                fence = None
            continue
        if m:
            fence = m.group(1)
            continue
        yield number, line


def heading_text(raw):
    """A heading's text as rendered: links to their text, emphasis and code
    marks dropped."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", raw)
    text = re.sub(r"<[^>]+>", "", text)
    return text.replace("`", "").replace("*", "").replace("~", "")


def slug(text):
    """GitHub's anchor for a heading: lower case, every character but
    letters, digits, marks, spaces, hyphens and underscores dropped, each
    space a hyphen."""
    kept = []
    for ch in text.strip().lower():
        category = unicodedata.category(ch)
        if ch in " -_" or category[0] in "LNM":
            kept.append("-" if ch == " " else ch)
    return "".join(kept)


def anchors(path, cache={}):
    if path not in cache:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        seen = {}
        names = set()
        for _, line in prose_lines(text):
            m = HEADING.match(line)
            if not m:
                continue
            base = slug(heading_text(m.group(2)))
            count = seen.get(base, 0)
            seen[base] = count + 1
            names.add(base if count == 0 else f"{base}-{count}")
        names.update(re.findall(r"<a\s+(?:name|id)=\"([^\"]+)\"", text))
        cache[path] = names
    return cache[path]


def check(root, name):
    path = os.path.join(root, name)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    faults = []
    for number, line in prose_lines(text):
        for m in LINK.finditer(CODE_SPAN.sub("", line)):
            target = m.group(1)
            if not target or re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):
                continue  # a web address or mail: not ours to check
            file_part, _, anchor = target.partition("#")
            resolved = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
            where = f"{name}:{number}: {target}"
            if not os.path.exists(resolved):
                faults.append(f"{where}: no file {os.path.relpath(resolved, root)}")
            elif anchor:
                if not resolved.endswith(".md"):
                    faults.append(f"{where}: an anchor into a file that is not Markdown")
                elif anchor not in anchors(resolved):
                    faults.append(f"{where}: no heading #{anchor} in {os.path.relpath(resolved, root)}")
    return faults


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = argv[1]
    names = []
    for pattern in argv[2:]:
        found = sorted(glob.glob(pattern, root_dir=root))
        if not found:
            print(f"check_links: nothing matches {pattern} in {root}", file=sys.stderr)
            return 2
        names += found
    faults = [fault for name in names for fault in check(root, name)]
    for fault in faults:
        print(fault)
    print(f"{len(names)} files, {len(faults)} broken links")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
