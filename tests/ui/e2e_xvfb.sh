#!/bin/bash
# End to end under Xvfb: ndstolvane started with two ROM paths trims and
# renames them, then shows its window; a screenshot lands in the build folder.
#   e2e_xvfb.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/ndstolvane-e2e-XXXXXX)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY

"$build/ndstolvane-demo" "$work/roms" >/dev/null

display=""
for n in $(seq 90 150); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number"; exit 1; }
Xvfb "$display" -screen 0 400x300x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY="$display" QT_QPA_PLATFORM=xcb

"$build/ndstolvane" "$work/roms/tilegarden.nds" "$work/roms/sky.nds" >"$work/app.log" 2>&1 &
app_pid=$!

"$build/tests/ndst_grab_screen" "$build/ndstolvane-screenshot.png"

fail() { echo "FAIL: $*"; cat "$work/app.log"; exit 1; }
[ -f "$work/roms/Tile Garden (U).nds" ] || fail "tilegarden.nds was not renamed"
[ -f "$work/roms/Tile Garden (U).sav" ] || fail "its save file did not follow"
[ -f "$work/roms/Sky  Sea (E).nds" ] || fail "sky.nds was not renamed"
[ ! -e "$work/roms/tilegarden.nds" ] || fail "the old name is still there"
size=$(stat -c %s "$work/roms/Tile Garden (U).nds")
[ "$size" -eq $((0x2F000 + 512)) ] || fail "Tile Garden (U).nds has $size bytes"
kill -0 "$app_pid" 2>/dev/null || fail "the program did not stay open"
echo "ok: both ROMs trimmed and renamed; screenshot in $build/ndstolvane-screenshot.png"
