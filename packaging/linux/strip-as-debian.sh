#!/bin/sh
# strip as Debian's packaging strips programs (dh_strip): the symbols, and
# the compiler's and the other notes nobody needs at run time.
exec strip --remove-section=.comment --remove-section=.note "$@"
