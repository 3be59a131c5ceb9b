#!/bin/bash
# End to end under Xvfb: ndstolvane in each of its languages at 100 % and at
# 200 % (QT_SCALE_FACTOR=2), each screenshot checked (see-through corners, a
# sharp frame, the hint above the console picture and clear of the close
# mark) and kept in the build folder (ndstolvane-screenshot[-LANG][-200].png);
# the hint's fit and a ROM's icon in a real window at both scales; its windows
# carry exactly their captions; the menu and the options work by keyboard
# alone; and started with ROM paths it trims and
# renames them, a file named like an option included once it follows "--".
#   e2e_xvfb.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/ndstolvane-e2e-XXXXXX)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY LANGUAGE
export LC_ALL=C.UTF-8

"$build/ndstolvane-demo" "$work/roms" >/dev/null

# Xvfb takes a free display itself and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 480x400x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(cat "$work/display")"
[ "$display" != ":" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY="$display" QT_QPA_PLATFORM=xcb

fail() { echo "FAIL: $*"; cat "$work/app.log" 2>/dev/null || true; exit 1; }

# Starts the window (the command in the arguments) and saves a screenshot to
# the first argument once it shows.
show_window() {
  local shot=$1
  shift
  "$@" >"$work/app.log" 2>&1 &
  app_pid=$!
  "$build/tests/ndst_grab_screen" "$shot" || fail "no window for $shot"
}
close_window() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# The screen without the window, to find it and its see-through corners by.
"$build/tests/ndst_grab_screen" --now "$work/empty.png" || fail "no screenshot of the display"

# The start-up hint in every language at both scales; the caption as X has it.
for scale in 1 2; do
  for lang in en de fr it es ja; do
    name=ndstolvane-screenshot
    [ "$lang" != en ] && name="$name-$lang"
    [ "$scale" = 2 ] && name="$name-200"
    locale=C.UTF-8
    case $lang in
      de) locale=de_DE.UTF-8 ;; fr) locale=fr_FR.UTF-8 ;; it) locale=it_IT.UTF-8 ;;
      es) locale=es_ES.UTF-8 ;; ja) locale=ja_JP.UTF-8 ;;
    esac
    show_window "$build/$name.png" env LC_ALL=$locale QT_SCALE_FACTOR=$scale "$build/ndstolvane"
    if [ "$lang$scale" = en1 ]; then
      title=$(xprop -name "NDS Pexaro" _NET_WM_NAME) || fail "no window named exactly \"NDS Pexaro\""
      [ "$title" = '_NET_WM_NAME(UTF8_STRING) = "NDS Pexaro"' ] || fail "caption: $title"
    fi
    # Where X has it: the empty screen is as black as the window's frame.
    at=$(xwininfo -name "NDS Pexaro" | awk '/Absolute upper-left [XY]:/ { printf "%s ", $4 }')
    close_window
    # shellcheck disable=SC2086
    "$build/tests/ndst_grab_screen" --check "$work/empty.png" "$build/$name.png" "$scale" $at \
      >"$work/app.log" 2>&1 || fail "$name.png"
  done
  # Every text whole, measured in the real window at this scale; a ROM's
  # icon beside the status line and in "Last batch..." (their pictures in
  # the build folder: ndstolvane-icon[-200].png, ndstolvane-last-batch[-200].png).
  QT_SCALE_FACTOR=$scale "$build/tests/ndst_ui_tests" everyTextShowsInFull \
    >"$work/app.log" 2>&1 || fail "texts at scale $scale"
  QT_SCALE_FACTOR=$scale "$build/tests/ndst_ui_tests" romIconShowsBesideTheStatusLine \
    >"$work/app.log" 2>&1 || fail "the ROM's icon at scale $scale"
done

# The options dialog's caption too, from the window tests run on this display;
# the menu and the options by keyboard alone in a real window.
NDST_EXPECT_PLATFORM=xcb "$build/tests/ndst_ui_tests" windowTitlesAsTheWindowSystemShowsThem \
  >"$work/app.log" 2>&1 || fail "window captions under X"
"$build/tests/ndst_ui_tests" keyboardAloneSetsTheOptions >"$work/app.log" 2>&1 ||
  fail "the options by keyboard under X"

# The batch: two ROMs, one of them named "--help" and given after "--".
mv "$work/roms/sky.nds" "$work/roms/--help"
cd "$work/roms"
show_window "$build/ndstolvane-screenshot-batch.png" \
  "$build/ndstolvane" "$work/roms/tilegarden.nds" -- --help
[ -f "$work/roms/Tile Garden (U).nds" ] || fail "tilegarden.nds was not renamed"
[ -f "$work/roms/Tile Garden (U).sav" ] || fail "its save file did not follow"
[ -f "$work/roms/Sky  Sea (E).nds" ] || fail "the file named --help was not trimmed and renamed"
[ ! -e "$work/roms/tilegarden.nds" ] || fail "the old name is still there"
size=$(stat -c %s "$work/roms/Tile Garden (U).nds")
[ "$size" -eq $((0x2F000 + 512)) ] || fail "Tile Garden (U).nds has $size bytes"
kill -0 "$app_pid" 2>/dev/null || fail "the program did not stay open"
echo "ok: windows at 100 % and 200 % in every language, captions, both ROMs trimmed and renamed; screenshots in $build"
