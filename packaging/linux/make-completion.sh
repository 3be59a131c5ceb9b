#!/bin/sh
# Writes the bash completion of ndstolvane-cli: the template with @OPTIONS@
# replaced by every option its --help lists.
#   make-completion.sh CLI TEMPLATE OUTPUT
set -e
# Option lines start with blanks and a dash; their first word lists the
# spellings, as in "-r,-R{false},--recursive,--no-recursive{false}" or
# "-m,--mode" (CLI11's defaults in braces go).
options=$("$1" --help | sed -n 's/^ \{1,\}\(-[^ ]*\).*/\1/p' | sed 's/{[^}]*}//g' | tr ',' '\n' |
  grep '^-' | tr '\n' ' ' | sed 's/ $//')
[ -n "$options" ] || { echo "make-completion.sh: no options in $1 --help" >&2; exit 1; }
sed "s/@OPTIONS@/$options/" "$2" > "$3.tmp"
mv "$3.tmp" "$3"
