#!/bin/bash
# The Debian package as a user gets it: made by CPack from the build folder,
# judged by lintian, AppStream and the desktop-entry validator, installed by
# dpkg into a scratch root, its programs run there, its man pages rendered and
# its bash completion asked.
#   check-package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/ndstolvane-deb-XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/cpack/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made: ${debs[*]}"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "ndstolvane_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "package file name $(basename "$deb") for version $version"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libqt6widgets6 fonts-dejavu-core qt6-translations-l10n; do
  [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
done

# Errors fail; warnings are printed for whoever reads the log.
lintian --allow-root --fail-on error --tag-display-limit 0 "$deb" ||
  fail "lintian found errors"

root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
# The scratch root has no libraries registered: their absence is expected.
dpkg --root="$root" --force-not-root --force-depends --log="$work/dpkg.log" -i "$deb" \
  >"$work/dpkg.out" 2>&1 || { cat "$work/dpkg.out"; fail "dpkg -i"; }
usr="$root/usr"

# One version everywhere: the package, both programs, the release notes.
[ "$("$usr/bin/ndstolvane-cli" --version)" = "ndstolvane-cli $version" ] ||
  fail "ndstolvane-cli --version: $("$usr/bin/ndstolvane-cli" --version) for package $version"
window_version=$("$usr/bin/ndstolvane" --version)
[ "$window_version" = "ndstolvane $version" ] || fail "ndstolvane --version: $window_version"
changelog_version=$(zcat "$usr/share/doc/ndstolvane/changelog.gz" | sed -n '1s/^ndstolvane (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] ||
  fail "newest entry of packaging/linux/changelog is \"$changelog_version\", not $version"
metainfo=("$usr"/share/metainfo/*.metainfo.xml)
release=$(grep -o -m1 '<release version="[^"]*"' "${metainfo[0]}" | cut -d'"' -f2)
[ "$release" = "$version" ] || fail "newest release in the metainfo is \"$release\", not $version"

# The language files live in the data folder, not in /usr/bin.
[ -f "$usr/share/ndstolvane/lang/en.lng" ] && [ -f "$usr/share/ndstolvane/lang/de.lng" ] ||
  fail "no language files in /usr/share/ndstolvane/lang"
[ ! -e "$usr/bin/lang" ] || fail "/usr/bin/lang installed"
for size in 16 32 48 64 128 256; do
  [ -f "$usr/share/icons/hicolor/${size}x${size}/apps/ndstolvane.png" ] || fail "no ${size}px icon"
done

# The metainfo together with the desktop entry it names.
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
desktop-file-validate "$usr"/share/applications/*.desktop || fail "desktop-file-validate"

# The man pages render without a warning and list the options.
for page in ndstolvane-cli:--dry-run ndstolvane:--version; do
  program=${page%%:*}
  text=$(MANWIDTH=80 man --warnings -E UTF-8 -P cat -l "$usr/share/man/man1/$program.1.gz" \
    2>"$work/man.err") || fail "man -l $program.1.gz"
  [ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "warnings rendering $program.1.gz"; }
  [[ $text == *"${page#*:}"* ]] || fail "$program.1.gz lacks ${page#*:}: $text"
done

# The completion offers the options and the values of --mode.
completion="$usr/share/bash-completion/completions/ndstolvane-cli"
complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _ndstolvane_cli
           echo "${COMPREPLY[*]}"' _ "$completion" ndstolvane-cli "$@"
}
[ "$(complete_words --re)" = "--recursive --rename --region --restore" ] || fail "--re completes to: $(complete_words --re)"
[ "$(complete_words -n --mode '')" = "in-place new-file copy" ] ||
  fail "--mode completes to: $(complete_words -n --mode '')"
echo "ndstolvane_${version}: lintian, AppStream, desktop entry, dpkg -i, --version, man, completion OK"
