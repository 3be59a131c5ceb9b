#!/bin/bash
# The Debian packages as make dist makes them and a user gets them: built
# twice by build-debs.sh from copies of the sources in two folders, and
# compared byte for byte; judged by lintian (--pedantic -I: nothing shown
# that is not overridden with a reason); ndstolvane-cli installed alone by
# dpkg into a scratch root, where it needs no Qt or X library; the
# programs' hardening; both man pages rendered and their sections; the bash
# completion asked; the watch's user unit read by systemd and its command
# run; then the window installed beside it (AppStream, the
# desktop entry); and an upgrade from the single package of before.
#   check-package.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
work=$2
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
export LC_ALL=C.UTF-8 HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2>/dev/null) ||
  SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$src/packaging/linux/changelog" -S Timestamp)
export SOURCE_DATE_EPOCH

# --- Built twice, in folders of different names, and compared ----------------
first="$work/a/src"
second="$work/second-build/sources"
for tree in "$first" "$second"; do
  sh "$src/packaging/copy-sources.sh" "$src" "$tree"
  JOBS=2 sh "$tree/packaging/linux/build-debs.sh" "$tree" "$tree/build-deb" "$tree/dist" \
    >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "build-debs.sh in $tree"; }
done
version=$(sed -n '1s/^ndstolvane (\([^)]*\)).*/\1/p' "$src/packaging/linux/changelog")
arch=$(dpkg --print-architecture)
cli_deb="$first/dist/ndstolvane-cli_${version}_$arch.deb"
gui_deb="$first/dist/ndstolvane_${version}_$arch.deb"
made=$(cd "$first/dist" && ls)
[ "$made" = "$(printf '%s\n' "$(basename "$cli_deb")" "$(basename "$gui_deb")" | sort)" ] ||
  fail "build-debs.sh made: $made (the changelog's newest version is $version)"
for deb in "$cli_deb" "$gui_deb"; do
  other="$second/dist/$(basename "$deb")"
  if ! cmp -s "$deb" "$other"; then
    for d in "$deb" "$other"; do
      mkdir -p "$d.tree" && dpkg-deb -R "$d" "$d.tree"
    done
    diff -r "$deb.tree" "$other.tree" >&2 || true
    fail "$(basename "$deb") differs between two builds in different folders"
  fi
done

# --- The control fields ------------------------------------------------------------
has() {  # has LIST NAME: whether the comma-separated list names the package
  [[ ", $1," == *", $2"[\ ,]* ]]
}
cli_depends=$(dpkg-deb -f "$cli_deb" Depends)
for needed in libc6 libnettle8 libstdc++6; do
  has "$cli_depends" "$needed" || fail "ndstolvane-cli: Depends lacks $needed: $cli_depends"
done
[[ $cli_depends != *qt* && $cli_depends != *libx* && $cli_depends != *font* ]] ||
  fail "ndstolvane-cli depends on the window's libraries: $cli_depends"
for field in Replaces Breaks; do
  [ "$(dpkg-deb -f "$cli_deb" "$field")" = "ndstolvane (<< 0.2.0)" ] ||
    fail "ndstolvane-cli: $field is \"$(dpkg-deb -f "$cli_deb" "$field")\""
done
gui_depends=$(dpkg-deb -f "$gui_deb" Depends)
for needed in "ndstolvane-cli (= $version)" libqt6widgets6 fonts-dejavu-core qt6-translations-l10n; do
  has "$gui_depends" "$needed" || fail "ndstolvane: Depends lacks $needed: $gui_depends"
done

# --- lintian: every tag it shows fails; overrides carry their reason -------------
lintian --allow-root --pedantic -I --fail-on error,warning,info,pedantic --tag-display-limit 0 \
  "$cli_deb" "$gui_deb" || fail "lintian"

# --- The programs' hardening, as hardening-check reads it ---------------------------
mkdir -p "$work/files"
for deb in "$cli_deb" "$gui_deb"; do dpkg-deb -x "$deb" "$work/files"; done
for program in ndstolvane-cli ndstolvane; do
  elf="$work/files/usr/bin/$program"
  readelf -hW "$elf" | grep -q 'Type: *DYN' || fail "$program is no PIE"
  dynamic=$(readelf -dW "$elf")
  [[ $dynamic == *"FLAGS_1"*"PIE"* ]] || fail "$program is no PIE: $dynamic"
  [[ $dynamic == *BIND_NOW* || $dynamic == *"FLAGS_1"*NOW* ]] || fail "$program: no bind-now"
  readelf -lW "$elf" | grep -q GNU_RELRO || fail "$program: no RELRO"
  symbols=$(readelf --dyn-syms -W "$elf")
  [[ $symbols == *__stack_chk_fail* ]] || fail "$program: no stack protector"
  grep -Eq '__[a-z0-9_]+_chk@' <<<"$symbols" || fail "$program: no fortified functions"
done

# --- ndstolvane-cli alone in a scratch root ---------------------------------------
new_root() {
  mkdir -p "$1/var/lib/dpkg/info" "$1/var/lib/dpkg/updates"
  : >"$1/var/lib/dpkg/status"
  : >"$1/var/lib/dpkg/available"
}
# The scratch root has no libraries registered: their absence is expected.
install_debs() {
  local root=$1
  shift
  dpkg --root="$root" --force-not-root --force-depends --log="$work/dpkg.log" -i "$@" \
    >"$work/dpkg.out" 2>&1 || { cat "$work/dpkg.out"; fail "dpkg -i $*"; }
}
root="$work/root"
new_root "$root"
install_debs "$root" "$cli_deb"
usr="$root/usr"
status=$(dpkg --root="$root" -s ndstolvane-cli)
[[ $status == *"Status: install ok installed"* ]] || fail "dpkg -s ndstolvane-cli: $status"
[ ! -e "$usr/bin/ndstolvane" ] || fail "ndstolvane-cli installed the window"
libraries=$(ldd "$usr/bin/ndstolvane-cli")
[[ $libraries != *"not found"* ]] || fail "ndstolvane-cli lacks a library: $libraries"
if grep -Eqi 'libQt|libX|libxcb|libGL|libicu' <<<"$libraries"; then
  fail "ndstolvane-cli loads the window's libraries: $libraries"
fi

# One version everywhere: the package, the program, the release notes.
[ "$("$usr/bin/ndstolvane-cli" --version)" = "ndstolvane-cli $version" ] ||
  fail "ndstolvane-cli --version: $("$usr/bin/ndstolvane-cli" --version) for package $version"
changelog_version() {
  zcat "$usr/share/doc/$1/changelog.gz" | sed -n '1s/^ndstolvane (\([^)]*\)).*/\1/p'
}
# Read whole: grep -q would leave zcat writing to a closed pipe once a
# page outgrows the pipe's buffer, and pipefail would count that.
check_page_installed() {  # PACKAGE FILE TITLE
  [[ $(zcat "$usr/share/doc/$1/$2") == "$3"* ]] || fail "no $2 in /usr/share/doc/$1"
}
check_readme() {  # PACKAGE: the README, and the package's own reference
  check_page_installed "$1" README.md.gz "# NDS Tolvane"$'\n'
  if [ "$1" = ndstolvane-cli ]; then
    check_page_installed "$1" cli.md.gz "# ndstolvane-cli"$'\n'
  else
    check_page_installed "$1" window.md.gz "# The window on Linux"$'\n'
  fi
}
[ "$(changelog_version ndstolvane-cli)" = "$version" ] ||
  fail "ndstolvane-cli's changelog.gz begins at $(changelog_version ndstolvane-cli)"
check_readme ndstolvane-cli
# The language files live in the data folder, not in /usr/bin, and the
# program finds them there: a German status text would show.
[ -f "$usr/share/ndstolvane/lang/en.lng" ] && [ -f "$usr/share/ndstolvane/lang/de.lng" ] ||
  fail "no language files in /usr/share/ndstolvane/lang"
[ ! -e "$usr/bin/lang" ] || fail "/usr/bin/lang installed"
mkdir -p "$work/roms"
run=$("$usr/bin/ndstolvane-cli" -n "$work/roms" 2>&1) || fail "ndstolvane-cli -n: $run"

# The watch's user unit: systemd reads it without a word, and its command,
# the instance a folder with a blank, watches that folder until SIGTERM.
unit="$usr/lib/systemd/user/ndstolvane-watch@.service"
[ -f "$unit" ] || fail "no ndstolvane-watch@.service in /usr/lib/systemd/user"
mkdir -p "$work/units" "$work/run" "$work/new roms"
instance="ndstolvane-watch@$(systemd-escape --path "$work/new roms").service"
sed "s|^ExecStart=ndstolvane-cli |ExecStart=$usr/bin/ndstolvane-cli |" "$unit" >"$work/units/$instance"
XDG_RUNTIME_DIR="$work/run" systemd-analyze --user --man=no verify "$work/units/$instance" \
  >"$work/verify.out" 2>&1 || { cat "$work/verify.out"; fail "systemd-analyze verify $instance"; }
[ ! -s "$work/verify.out" ] || { cat "$work/verify.out"; fail "systemd-analyze verify $instance"; }
command=$(sed -n 's/^ExecStart=//p' "$unit")
[ "$command" = "ndstolvane-cli --watch -- %I" ] || fail "the unit runs $command"
"$usr/bin/ndstolvane-cli" --watch -- "$work/new roms" >"$work/watch.out" 2>"$work/watch.err" &
watcher=$!
for _ in $(seq 100); do grep -q "watching" "$work/watch.err" && break; sleep 0.1; done
echo "no ROM" >"$work/new roms/junk.nds"
for _ in $(seq 100); do grep -q "not a ROM image" "$work/watch.out" && break; sleep 0.1; done
kill -TERM "$watcher"
wait "$watcher" || fail "the watch ended on SIGTERM with $?"
grep -q "junk.nds: error: not a ROM image" "$work/watch.out" ||
  fail "the unit's command did not watch: $(cat "$work/watch.out" "$work/watch.err")"

# The man pages render without a warning and hold their sections; the
# options are written the GNU way.
check_page() {
  local program=$1
  shift
  local text
  text=$(MANWIDTH=80 man --warnings -E UTF-8 -P cat -l "$usr/share/man/man1/$program.1.gz" \
    2>"$work/man.err") || fail "man -l $program.1.gz"
  [ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "warnings rendering $program.1.gz"; }
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES \
    "SEE ALSO" "$@"; do
    grep -q "^$section\$" <<<"$text" || fail "$program.1.gz has no $section: $text"
  done
  [[ $text == *"$program - "* ]] || fail "$program.1.gz: no NAME line"
  [[ $text != *"{false}"* && $text != *REQUIRED* ]] || fail "$program.1.gz shows a parser's inside"
  echo "$text"
}
cli_page=$(check_page ndstolvane-cli "JSON OUTPUT" "WATCHING FOLDERS")
for expected in "-d, --dest=FOLDER" "-r, --recursive" "-R, --no-recursive" "--files-from=FILE" \
  "-0, --null" "size_before" "--checksums --dat" "--watch" "ndstolvane-watch@.service"; do
  [[ $cli_page == *"$expected"* ]] || fail "ndstolvane-cli.1.gz lacks $expected"
done

# The completion offers the options, the values of --mode, files for the
# options that read one and folders for --dest.
completion="$usr/share/bash-completion/completions/ndstolvane-cli"
mkdir -p "$work/complete/folder"
: >"$work/complete/list.txt"
: >"$work/complete/game.nds"
complete_words() {
  (cd "$work/complete" && bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
     _ndstolvane_cli; printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$completion" \
     ndstolvane-cli "$@")
}
expect_completion() {
  local expected=$1
  shift
  [ "$(complete_words "$@")" = "$expected" ] ||
    fail "ndstolvane-cli $* completes to: $(complete_words "$@")"
}
expect_completion "--recursive --region --rename --restore " --re
expect_completion "copy in-place new-file " -n --mode ''
expect_completion "folder " --dest ''
expect_completion "folder game.nds list.txt " --files-from ''
expect_completion "folder game.nds list.txt " --dat ''
expect_completion "--settings=folder --settings=game.nds --settings=list.txt " --settings=
expect_completion "folder game.nds " -n ''
expect_completion "folder game.nds " -- ''

# --- The window beside it ------------------------------------------------------------
install_debs "$root" "$gui_deb"
window_version=$("$usr/bin/ndstolvane" --version)
[ "$window_version" = "ndstolvane $version" ] || fail "ndstolvane --version: $window_version"
[ "$(changelog_version ndstolvane)" = "$version" ] ||
  fail "ndstolvane's changelog.gz begins at $(changelog_version ndstolvane)"
check_readme ndstolvane
metainfo=("$usr"/share/metainfo/*.metainfo.xml)
release=$(grep -o -m1 '<release version="[^"]*"' "${metainfo[0]}" | cut -d'"' -f2)
[ "$release" = "$version" ] || fail "newest release in the metainfo is \"$release\", not $version"
for size in 16 32 48 64 128 256; do
  [ -f "$usr/share/icons/hicolor/${size}x${size}/apps/ndstolvane.png" ] || fail "no ${size}px icon"
done
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
desktop-file-validate "$usr"/share/applications/*.desktop || fail "desktop-file-validate"
check_page ndstolvane >/dev/null

# --- An upgrade from the one package that held both programs --------------------
old="$work/old"
mkdir -p "$old/DEBIAN"
cp -a "$work/files/usr" "$old/"
cat >"$old/DEBIAN/control" <<EOF
Package: ndstolvane
Version: 0.1.0
Architecture: $arch
Maintainer: The NDS Tolvane developers <ndstolvane@users.noreply.github.com>
Description: trims Nintendo DS ROM images
 Both programs in one package, as before the split.
EOF
dpkg-deb --root-owner-group -Zgzip --build "$old" "$work/ndstolvane_0.1.0.deb" >/dev/null
upgraded="$work/upgraded"
new_root "$upgraded"
install_debs "$upgraded" "$work/ndstolvane_0.1.0.deb"
# As apt runs dpkg: the old window is deconfigured while both are unpacked.
install_debs "$upgraded" --auto-deconfigure "$cli_deb" "$gui_deb"
owner=$(dpkg --root="$upgraded" -S /usr/bin/ndstolvane-cli)
[ "$owner" = "ndstolvane-cli: /usr/bin/ndstolvane-cli" ] || fail "after the upgrade: $owner"
for package in ndstolvane ndstolvane-cli; do
  [ "$(dpkg --root="$upgraded" -s "$package" | sed -n 's/^Version: //p')" = "$version" ] ||
    fail "after the upgrade, $package is not at $version"
done
[ -x "$upgraded/usr/bin/ndstolvane-cli" ] && [ -f "$upgraded/usr/share/ndstolvane/lang/en.lng" ] ||
  fail "the upgrade lost ndstolvane-cli's files"

rm -rf "$work"
echo "ndstolvane-cli and ndstolvane $version: reproducible, lintian, hardening, dpkg -i," \
  "no Qt for the CLI, man pages, completion, AppStream, desktop entry, upgrade OK"
