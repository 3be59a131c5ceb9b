#!/bin/sh
# The Windows packages under Wine: the portable zip's contents; the installer
# run silently for the current user; the installed ndstolvane-cli.exe; and
# the uninstaller, which must take away the files, the Start-menu shortcut,
# its Uninstall key and "Trim this ROM", and nothing that other programs
# keep next to that entry. Then the installer's language, taken from the
# system's, and the PATH entry it adds when asked and takes away again.
#   test_packages.sh WINE CMAKE ZIP SETUP VERSION LANG_SOURCE_DIR WORK_DIR LOCALE_DIR
# WINEPREFIX names the prefix; LOCALE_DIR holds the locales made for the
# tests (de_DE, fr_FR, it_IT, es_ES, ja_JP).
set -eu
# No globbing: "_?=" below is an argument, not a pattern.
set -f
wine=$1 cmake=$2 zip=$3 setup=$4 version=$5 lang_dir=$6 work=$7 locales=$8

# Shortcuts would also reach the desktop of the user running the tests.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-};winemenubuilder.exe=d"

fail() {
  # Not echo: a path's "\b" would be a backspace.
  printf 'FAIL: %s\n' "$*" >&2
  exit 1
}

classes='HKEY_CURRENT_USER\Software\Classes'
association="$classes\\SystemFileAssociations\\.nds"
env_key='HKEY_CURRENT_USER\Environment'
uninstall_key='HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\NDS Tolvane'
# Starts every case afresh, and leaves the prefix as it was for the other tests.
reset_keys="Windows Registry Editor Version 5.00

[-$classes\\.nds]
[-$classes\\ndsfile]
[-$classes\\Emu.nds]
[-$association]
[-HKEY_LOCAL_MACHINE\\Software\\Classes\\.nds]
"
import() {
  printf '%s\n' "$1" > "$work/keys.reg"
  "$wine" reg import "$(winpath "$work/keys.reg")" >/dev/null 2>&1 || fail "reg import: $1"
}
winpath() {
  printf 'Z:%s' "$1" | tr / '\\'
}

# The user's PATH as "TYPE VALUE", or <none>.
user_path() {
  "$wine" reg query "$env_key" /v Path 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *Path  *\(REG_[A-Z_]*\)  *\(.*\)$/\1 \2/p' | grep . || echo '<none>'
}
set_user_path() {
  if [ "$1" = "<none>" ]; then
    "$wine" reg delete "$env_key" /v Path /f >/dev/null 2>&1 || true
  else
    "$wine" reg add "$env_key" /v Path /t "${1%% *}" /d "${1#* }" /f >/dev/null ||
      fail "reg add Path: $1"
  fi
}

rm -rf "$work"
mkdir -p "$work"
path_before=$(user_path)
trap 'import "$reset_keys"; set_user_path "$path_before"' EXIT

# The portable zip: the two programs, the language files, README, the
# references and licence.
expected_files=$(
  { printf '%s\n' ndstolvane.exe ndstolvane-cli.exe README.txt docs/cli.txt docs/windows.txt \
      LICENSE.txt
    ls "$lang_dir" | grep '\.lng$' | sed 's|^|lang/|'; } | sort)
zip_files=$("$cmake" -E tar tf "$zip" | sort)
[ "$zip_files" = "$expected_files" ] ||
  fail "zip holds:
$zip_files
expected:
$expected_files"

# Where the user's folders are in this prefix (C: is drive_c).
dirs=$("$wine" cmd /c 'echo %LOCALAPPDATA%&echo %APPDATA%' | tr -d '\r')
local_win=$(printf '%s\n' "$dirs" | sed -n 1p)
appdata_win=$(printf '%s\n' "$dirs" | sed -n 2p)
unixpath() {
  printf '%s/drive_c%s' "$WINEPREFIX" "$(printf '%s' "$1" | sed 's/^[Cc]://' | tr '\\' /)"
}
inst_win="$local_win\\Programs\\NDS Tolvane"
inst=$(unixpath "$inst_win")
shortcut="$(unixpath "$appdata_win")/Microsoft/Windows/Start Menu/Programs/NDS Tolvane.lnk"
program_win="$inst_win\\ndstolvane.exe"
# A .reg string: backslashes and quotes escaped.
command_reg=$(printf '"%s" "%%1"' "$program_win" | sed 's/\\/\\\\/g; s/"/\\"/g')
verb='"Trim this ROM"'

uninstall() {
  # Run from a copy, as NSIS does itself, so that it can delete its own file
  # and runs to the end before Wine returns; "_?=" takes the rest of the
  # command line as the folder, unquoted.
  cp "$inst/uninstall.exe" "$work/uninstall.exe"
  # shellcheck disable=SC2046
  "$wine" "$work/uninstall.exe" /S $(printf '_?=%s' "$inst_win") ||
    fail "$1: the uninstaller failed"
}

# Each case: the keys as they are when the user uninstalls, what must be left
# of .nds, ndsfile, Emu.nds and SystemFileAssociations\.nds afterwards (as
# "reg export" writes them).
run_case() {
  name=$1 keys=$2 expected=$3

  "$wine" "$setup" /S || fail "$name: the installer failed"
  [ -d "$inst" ] || fail "$name: nothing in $inst"
  installed=$(cd "$inst" && find . -type f | sed 's|^\./||' | sort)
  [ "$installed" = "$(printf '%s\nuninstall.exe\n' "$expected_files" | sort)" ] ||
    fail "$name: installed files:
$installed"
  [ -f "$shortcut" ] || fail "$name: no Start-menu shortcut $shortcut"
  "$wine" reg query "$uninstall_key" /v DisplayVersion | grep -q "REG_SZ *$version" ||
    fail "$name: no Uninstall key with version $version"
  cli_version=$("$wine" "$inst/ndstolvane-cli.exe" --version | tr -d '\r')
  [ "$cli_version" = "ndstolvane-cli $version" ] ||
    fail "$name: the installed ndstolvane-cli.exe --version says: $cli_version"

  import "$reset_keys
$keys"
  uninstall "$name"
  [ ! -e "$inst" ] || fail "$name: left behind: $(find "$inst")"
  [ ! -e "$shortcut" ] || fail "$name: the shortcut is left"
  if "$wine" reg query "$uninstall_key" >/dev/null 2>&1; then
    fail "$name: the Uninstall key is left"
  fi
  "$wine" reg export 'HKCU\Software\Classes' "$(winpath "$work/classes.reg")" /y >/dev/null ||
    fail "$name: reg export"
  left=$(iconv -f UTF-16 -t UTF-8 "$work/classes.reg" | tr -d '\r' | awk '
    /^\[/ { keep = ($0 ~ /^\[HKEY_CURRENT_USER\\Software\\Classes\\(\.nds|ndsfile|Emu\.nds|SystemFileAssociations\\\.nds)[]\\]/) }
    keep && NF')
  [ "$left" = "$expected" ] || fail "$name: left in $classes:
$left
expected:
$expected"
  echo "ok: $name"
}

# The user's own type that the program writes on a Windows without one:
# Windows' "Open with" as the double-click (an expandable string: in an
# ANSI .reg file, Wine reads its bytes as ANSI text), and our verb.
open_with_reg=$(printf '%s' '%SystemRoot%\system32\rundll32.exe %SystemRoot%\system32\shell32.dll,OpenAs_RunDLL %1' |
  od -An -v -tx1 | tr -s ' \n' ',' | sed 's/^,//')00
run_case "the program's own type" "
[$classes\\.nds]
@=\"ndsfile\"
[$classes\\ndsfile\\shell]
@=\"openas\"
[$classes\\ndsfile\\shell\\openas\\command]
@=hex(2):$open_with_reg
[$classes\\ndsfile\\shell\\TrimWithKavrel]
@=$verb
[$classes\\ndsfile\\shell\\TrimWithKavrel\\command]
@=\"$command_reg\"" ""

# As an earlier version wrote it: our verb alone.
run_case "the program's own type from before" "
[$classes\\.nds]
@=\"ndsfile\"
[$classes\\ndsfile\\shell\\TrimWithKavrel]
@=$verb
[$classes\\ndsfile\\shell\\TrimWithKavrel\\command]
@=\"$command_reg\"" ""

# Explorer's list of programs for .nds keeps the user's .nds; the type goes
# with our entry.
run_case "the program's own type, and Explorer's list" "
[$classes\\.nds]
@=\"ndsfile\"
[$classes\\.nds\\OpenWithProgids]
\"ndsfile\"=\"\"
[$classes\\ndsfile\\shell\\TrimWithKavrel]
@=$verb
[$classes\\ndsfile\\shell\\TrimWithKavrel\\command]
@=\"$command_reg\"" "[$classes\\.nds]
@=\"ndsfile\"
[$classes\\.nds\\OpenWithProgids]
\"ndsfile\"=\"\""

# An emulator's type for the machine: our entry under it goes, its own verb
# and name stay; an entry from before, under ndsfile, goes too.
run_case "an emulator's type from the machine" "
[HKEY_LOCAL_MACHINE\\Software\\Classes\\.nds]
@=\"Emu.nds\"
[$classes\\.nds\\OpenWithProgids]
\"Emu.nds\"=\"\"
[$classes\\Emu.nds]
@=\"Emulator ROM\"
[$classes\\Emu.nds\\shell\\open\\command]
@=\"emu.exe \\\"%1\\\"\"
[$classes\\Emu.nds\\shell\\TrimWithKavrel]
@=$verb
[$classes\\Emu.nds\\shell\\TrimWithKavrel\\command]
@=\"$command_reg\"
[$classes\\ndsfile\\shell\\TrimWithKavrel\\command]
@=\"$command_reg\"" "[$classes\\.nds]
[$classes\\.nds\\OpenWithProgids]
\"Emu.nds\"=\"\"
[$classes\\Emu.nds]
@=\"Emulator ROM\"
[$classes\\Emu.nds\\shell]
[$classes\\Emu.nds\\shell\\open]
[$classes\\Emu.nds\\shell\\open\\command]
@=\"emu.exe \\\"%1\\\"\""

# Where the program writes its entry now: under SystemFileAssociations\.nds,
# with "Open with" as the double-click where .nds has no program.
ours_now="
[$association\\shell]
@=\"openas\"
[$association\\shell\\openas\\command]
@=hex(2):$open_with_reg
[$association\\shell\\TrimWithKavrel]
@=$verb
\"MultiSelectModel\"=\"Player\"
[$association\\shell\\TrimWithKavrel\\command]
@=\"$command_reg\""
run_case "SystemFileAssociations" "$ours_now" ""

# What an earlier build left beside it: the program's own .nds type, and
# the type reduced to an empty shell key.
run_case "SystemFileAssociations, and the own type from before" "$ours_now
[$classes\\.nds]
@=\"ndsfile\"
[$classes\\ndsfile\\shell]" ""
run_case "SystemFileAssociations, and an empty type from before" "$ours_now
[$classes\\ndsfile\\shell]" ""

# An emulator's type owns .nds: our entry is the only verb there, or the
# emulator's verb is named the default (it has no default and no "open").
# The emulator's keys stay as they are.
emulator="
[$classes\\.nds]
@=\"Emu.nds\"
[$classes\\Emu.nds]
@=\"Emulator ROM\"
[$classes\\Emu.nds\\shell\\play\\command]
@=\"emu.exe \\\"%1\\\"\""
emulator_left="[$classes\\.nds]
@=\"Emu.nds\"
[$classes\\Emu.nds]
@=\"Emulator ROM\"
[$classes\\Emu.nds\\shell]
[$classes\\Emu.nds\\shell\\play]
[$classes\\Emu.nds\\shell\\play\\command]
@=\"emu.exe \\\"%1\\\"\""
run_case "SystemFileAssociations beside an emulator's type" "$emulator
[$association\\shell\\TrimWithKavrel]
@=$verb
[$association\\shell\\TrimWithKavrel\\command]
@=\"$command_reg\"" "$emulator_left"
run_case "SystemFileAssociations naming an emulator's verb" "$emulator
[$association\\shell]
@=\"play\"
[$association\\shell\\TrimWithKavrel]
@=$verb
[$association\\shell\\TrimWithKavrel\\command]
@=\"$command_reg\"" "$emulator_left"

# What others keep under SystemFileAssociations\.nds stays: a value of its
# own, an "Open with" of another command, and the default naming it.
run_case "SystemFileAssociations shared with others" "
[$association]
\"PerceivedType\"=\"application\"
[$association\\shell]
@=\"openas\"
[$association\\shell\\openas\\command]
@=\"other.exe \\\"%1\\\"\"
[$association\\shell\\TrimWithKavrel]
@=$verb
[$association\\shell\\TrimWithKavrel\\command]
@=\"$command_reg\"" "[$association]
\"PerceivedType\"=\"application\"
[$association\\shell]
@=\"openas\"
[$association\\shell\\openas]
[$association\\shell\\openas\\command]
@=\"other.exe \\\"%1\\\"\""

# The installer speaks the system's language when it runs silently, and
# keeps it for the uninstaller. Spanish is Windows' es-ES (3082), spoken by
# NSIS's Spanish (1034).
for pair in C.UTF-8:1033 de_DE.UTF-8:1031 fr_FR.UTF-8:1036 it_IT.UTF-8:1040 \
  es_ES.UTF-8:1034 ja_JP.UTF-8:1041; do
  locale=${pair%:*} id=${pair#*:}
  LOCPATH=$locales LC_ALL=$locale "$wine" "$setup" /S || fail "$locale: the installer failed"
  said=$("$wine" reg query "$uninstall_key" /v "Installer Language" | tr -d '\r' |
    sed -n 's/.*REG_SZ *//p')
  [ "$said" = "$id" ] || fail "$locale: the installer spoke language $said, not $id"
  uninstall "$locale"
done
echo "ok: the system's language"

# The PATH option, each case: the user's PATH before ("TYPE VALUE" or
# <none>), the installer's switches, the PATH after installing, and after
# uninstalling. /PATH ticks the option; a second install without it keeps
# what the first chose.
path_case() {
  name=$1 before=$2 switches=$3 installed=$4 after=$5
  set_user_path "$before"
  # shellcheck disable=SC2086
  "$wine" "$setup" /S $switches || fail "$name: the installer failed"
  [ "$(user_path)" = "$installed" ] || fail "$name: installed, PATH is: $(user_path)"
  "$wine" "$setup" /S || fail "$name: the second install failed"
  [ "$(user_path)" = "$installed" ] || fail "$name: installed again, PATH is: $(user_path)"
  uninstall "$name"
  [ "$(user_path)" = "$after" ] || fail "$name: uninstalled, PATH is: $(user_path)"
  echo "ok: PATH, $name"
}
path_case "left alone by default" "REG_SZ C:\\Before" "" "REG_SZ C:\\Before" "REG_SZ C:\\Before"
# Appended once, every other entry as it was, empty ones too.
path_case "appended" "REG_EXPAND_SZ C:\\Before;;%USERPROFILE%\\bin;" /PATH \
  "REG_EXPAND_SZ C:\\Before;;%USERPROFILE%\\bin;$inst_win;" \
  "REG_EXPAND_SZ C:\\Before;;%USERPROFILE%\\bin;"
path_case "made" "<none>" /PATH "REG_EXPAND_SZ $inst_win" "<none>"
# The folder already on it (the user's own entry): never doubled, never
# taken away.
path_case "the user's own entry" "REG_EXPAND_SZ C:\\Before;$inst_win\\;D:\\After" /PATH \
  "REG_EXPAND_SZ C:\\Before;$inst_win\\;D:\\After" "REG_EXPAND_SZ C:\\Before;$inst_win\\;D:\\After"
# Longer than the installer can read whole: left as it is, not cut.
long="C:\\$(printf '%01100d' 0)"
path_case "too long to change" "REG_EXPAND_SZ $long" /PATH "REG_EXPAND_SZ $long" \
  "REG_EXPAND_SZ $long"
