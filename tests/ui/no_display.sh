#!/bin/sh
# ndstolvane where there is no display: no display named, and one named
# that cannot be reached. It says what works instead and exits 2.
#   no_display.sh NDSTOLVANE
set -u
program=$1
failures=0
for display in "" ":987"; do
  err=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" "$program" 2>&1 >/dev/null)
  status=$?
  if [ "$status" -ne 2 ]; then
    echo "FAIL: DISPLAY='$display': exit $status"
    failures=$((failures + 1))
  fi
  case "$err" in
    *"there is no display to show the window on; ndstolvane-cli trims without one"*) ;;
    *) echo "FAIL: DISPLAY='$display': $err"; failures=$((failures + 1)) ;;
  esac
  case "$err" in
    *Reinstalling*) echo "FAIL: DISPLAY='$display': $err"; failures=$((failures + 1)) ;;
  esac
done
exit "$failures"
