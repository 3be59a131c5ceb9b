#!/bin/bash
# The window under Wayland, in a headless Weston: its see-through corners are
# transparent (a translucent window, no key colour drawn) and the rest checks
# as under X. The screenshot is kept as ndstolvane-screenshot-wayland.png in
# the build folder.
#   e2e_wayland.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/ndstolvane-wayland-XXXXXX)
weston_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/shots" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY LANGUAGE
export LC_ALL=C.UTF-8

fail() { echo "FAIL: $*"; cat "$work/weston.log" "$work/app.log" 2>/dev/null || true; exit 1; }

# A plain background and no panel or animation: what differs from the empty
# desktop is the window.
cat >"$work/weston.ini" <<'INI'
[core]
idle-time=0

[shell]
background-color=0xff3060a0
panel-position=none
locking=false
animation=none
startup-animation=none
close-animation=none
focus-animation=none
INI
# --debug lets weston-screenshooter take screenshots.
weston --backend=headless-backend.so --use-pixman --debug --socket=ndst-wayland \
  --width=480 --height=400 --config="$work/weston.ini" >"$work/weston.log" 2>&1 &
weston_pid=$!
export WAYLAND_DISPLAY=ndst-wayland
for _ in $(seq 100); do [ -e "$XDG_RUNTIME_DIR/ndst-wayland" ] && break; sleep 0.1; done
[ -e "$XDG_RUNTIME_DIR/ndst-wayland" ] || fail "weston did not start"

# weston-screenshooter names its file by the time: one folder per shot.
shoot() {
  rm -rf "$work/shots" && mkdir "$work/shots"
  (cd "$work/shots" && weston-screenshooter >/dev/null 2>&1) || return 1
  mv "$work/shots"/*.png "$1"
}
sleep 0.5  # the desktop's first paint
shoot "$work/empty.png" || fail "no screenshot of the empty desktop"
QT_QPA_PLATFORM=wayland "$build/ndstolvane" >"$work/app.log" 2>&1 &
app_pid=$!
shot="$build/ndstolvane-screenshot-wayland.png"
for _ in $(seq 50); do
  sleep 0.2
  shoot "$shot" || continue
  "$build/tests/ndst_grab_screen" --check "$work/empty.png" "$shot" 1 >"$work/check.log" 2>&1 &&
    break
done
cat "$work/check.log"
"$build/tests/ndst_grab_screen" --check "$work/empty.png" "$shot" 1 >/dev/null 2>&1 ||
  fail "the window under Wayland"
echo "ok: the window under Wayland; screenshot $shot"
