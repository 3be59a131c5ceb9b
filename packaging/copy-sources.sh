#!/bin/sh
# Copies the sources as a clone has them, with the changes not yet
# committed, and nothing that a build wrote: the tests build the packages
# again from such a copy in another folder. As in a clone, the files are
# dated at the time of the copy, so a file time that gets into a package
# shows.
#   copy-sources.sh SOURCE_DIR DEST_DIR
set -eu
mkdir -p "$2"
if git -C "$1" rev-parse --show-toplevel >/dev/null 2>&1; then
  # A file deleted but not yet committed is simply not copied.
  (cd "$1" && git ls-files -z --cached --others --exclude-standard |
    tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -C "$2" -xmf -
else
  (cd "$1" && tar --exclude='./build*' --exclude=./dist -cf - .) | tar -C "$2" -xmf -
fi
