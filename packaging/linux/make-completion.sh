#!/bin/sh
# Writes the bash completion of ndstolvane-cli: the template with the
# options its --help lists put in. An option line of the help reads
# "  -d, --dest=FOLDER  TEXT" or "      --json  TEXT": the options that take
# a FOLDER complete folders, those that take a FILE files, and those that
# take anything else nothing.
#   make-completion.sh CLI TEMPLATE OUTPUT
set -e
"$1" --help | awk '
  /^  -/ || /^      --/ {
    sub(/^ +/, ""); sub(/  .*/, "")        # the spellings, as "-d, --dest=FOLDER"
    n = split($0, names, ", ")
    value = ""
    for (i = 1; i <= n; i++) if (split(names[i], p, "=") == 2) value = p[2]
    for (i = 1; i <= n; i++) {
      sub(/=.*/, "", names[i])
      all = all " " names[i]
      if (value == "FOLDER") folder = folder " | " names[i]
      else if (value == "FILE") file = file " | " names[i]
      else if (value != "") other = other " | " names[i]
    }
  }
  END {
    if (all == "" || folder == "" || file == "") exit 1
    print substr(all, 2); print substr(folder, 4); print substr(file, 4); print substr(other, 4)
  }' > "$3.lists" || { echo "make-completion.sh: no options in $1 --help" >&2; exit 1; }
{ read -r options; read -r folders; read -r files; read -r others; } < "$3.lists"
rm -f "$3.lists"
sed -e "s/@OPTIONS@/$options/" -e "s/@FOLDER_OPTIONS@/$folders/" -e "s/@FILE_OPTIONS@/$files/" \
  -e "s/@VALUE_OPTIONS@/$others/" "$2" > "$3.tmp"
mv "$3.tmp" "$3"
