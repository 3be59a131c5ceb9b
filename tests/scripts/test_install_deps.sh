#!/bin/sh
# What each make target asks apt-get for, on a machine where no package is
# installed: stand-ins for dpkg-query (nothing installed), id (root) and
# apt-get (records what it is asked) come first on PATH.
#   test_install_deps.sh SOURCE_DIR WORK_DIR
set -u
src=$1
work=$2
rm -rf "$work" && mkdir -p "$work/bin" || exit 1
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$work/bin/id" <<'STUB'
#!/bin/sh
echo 0
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
[ "$1" = install ] && echo "$@" >>"$APT_RECORD"
exit 0
STUB
chmod +x "$work/bin/"*
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The packages install-deps asks for with these sets.
asked() {
  rm -f "$work/record"
  APT_RECORD="$work/record" PATH="$work/bin:$PATH" sh "$src/scripts/install-deps" "$@" \
    >/dev/null 2>&1 || fail "install-deps $* failed"
  tr ' ' '\n' <"$work/record" | grep -v '^-' | grep -v '^install$' | grep -v '^$' | sort -u
}

# make, make run, make install: the build and the program's own.
build=$(asked)
[ "$(asked build)" = "$build" ] || fail "install-deps and install-deps build differ"
for p in cmake g++ qt6-base-dev qt6-qpa-plugins nettle-dev libpng-dev help2man; do
  echo "$build" | grep -qx "$p" || fail "the build does not get $p"
done
for p in thunar caja-actions weston lintian clang-14 xfsprogs btrfs-progs libgtest-dev xvfb \
  strace exfat-fuse wine64 nsis; do
  echo "$build" | grep -qx "$p" && fail "the build asks for $p"
done
n=$(echo "$build" | wc -l)
[ "$n" -le 14 ] || fail "the build asks for $n packages: $(echo $build)"

# Each other target adds its own.
all=$(asked build test fuzz)
for p in libgtest-dev thunar caja-actions weston lintian clang-14 xfsprogs exfat-fuse strace; do
  echo "$all" | grep -qx "$p" || fail "make test does not get $p"
done
echo "$(asked fuzz)" | grep -qx clang-14 || fail "make fuzz does not get clang-14"
echo "$(asked build bench)" | grep -qx btrfs-progs || fail "make bench does not get btrfs-progs"
echo "$(asked windows)" | grep -qx wine64 || fail "make test-windows does not get wine64"
echo "$(asked windows)" | grep -qx thunar && fail "make test-windows asks for thunar"
APT_RECORD=/dev/null PATH="$work/bin:$PATH" sh "$src/scripts/install-deps" nonsense \
  >/dev/null 2>&1 && fail "an unknown set is taken"

# Which sets each target of the Makefile asks for.
sets() {
  make -n -C "$src" BUILD="$work/build" "$1" 2>/dev/null | grep -o 'install-deps[a-z ]*' | head -1
}
[ "$(sets run)" = "install-deps build" ] || fail "make run: $(sets run)"
[ "$(sets install)" = "install-deps build" ] || fail "make install: $(sets install)"
[ "$(sets test)" = "install-deps build test fuzz" ] || fail "make test: $(sets test)"
[ "$(sets bench)" = "install-deps build bench" ] || fail "make bench: $(sets bench)"
[ "$(sets fuzz)" = "install-deps fuzz" ] || fail "make fuzz: $(sets fuzz)"

[ "$failures" -eq 0 ] && echo "install-deps: every target asks for its own"
exit "$failures"
