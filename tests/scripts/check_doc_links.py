#!/usr/bin/env python3
"""The links between the README and the pages in docs/ lead somewhere.

   check_doc_links.py FOLDER

Reads FOLDER/README.md and FOLDER/docs/*.md. Each relative link must name a
file that exists and, after a "#", a heading of that page, by the anchor
GitHub makes of it (lower case, punctuation dropped, blanks as "-").
Links in code are not links. Prints each dead link and exits 1 if any.
"""
import glob
import os
import re
import sys

LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")
FENCE = re.compile(r"^\s*```")


def prose(path):
    """The lines of a page outside fenced code, with inline code blanked."""
    inside = False
    with open(path, encoding="utf-8") as page:
        for number, line in enumerate(page, 1):
            if FENCE.match(line):
                inside = not inside
                continue
            if not inside:
                yield number, re.sub(r"`[^`]*`", "``", line)


def anchors(path):
    found = set()
    for _, line in prose(path):
        heading = re.match(r"#{1,6}\s+(.*?)\s*$", line)
        if heading:
            text = heading.group(1).lower()
            text = re.sub(r"[^\w\- ]", "", text)
            found.add(text.replace(" ", "-"))
    return found


def main():
    root = sys.argv[1]
    pages = [os.path.join(root, "README.md")] + sorted(glob.glob(os.path.join(root, "docs", "*.md")))
    dead = []
    for page in pages:
        lines = dict(prose(page))
        # Link texts may go on over a line end.
        text = "".join(lines.get(n, "\n") for n in range(1, max(lines, default=0) + 1))
        for link in LINK.finditer(text):
            target = link.group(1)
            number = text.count("\n", 0, link.start(1)) + 1
            if re.match(r"[a-z]+:", target):
                continue  # https:, mailto:
            name, _, anchor = target.partition("#")
            linked = os.path.normpath(os.path.join(os.path.dirname(page), name)) if name else page
            where = f"{os.path.relpath(page, root)}:{number}: {target}"
            if not os.path.exists(linked):
                dead.append(f"{where}: no file {os.path.relpath(linked, root)}")
            elif anchor and (not linked.endswith(".md") or anchor not in anchors(linked)):
                dead.append(f"{where}: no heading #{anchor} in {os.path.relpath(linked, root)}")
    for line in dead:
        print(line)
    if dead:
        return 1
    print("every link between the pages leads somewhere")
    return 0


if __name__ == "__main__":
    sys.exit(main())
