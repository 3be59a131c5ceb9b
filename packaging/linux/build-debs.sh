#!/bin/sh
# Builds the Debian packages as Debian builds its own: Debian's compiler and
# linker flags (dpkg-buildflags: PIE, bind-now, fortify, stack protector, and
# paths in the programs relative to the sources), the system's shared
# libraries, and SOURCE_DATE_EPOCH for every time stamp, so that two builds
# of the same sources, in any folders, give the same bytes.
#   build-debs.sh SOURCE_DIR BUILD_DIR OUT_DIR
# BUILD_DIR is best inside SOURCE_DIR: paths below the sources are written
# relative to them. It is emptied first: a package is built from scratch,
# so nothing made for an older commit (or with its time) gets in. JOBS sets
# the parallel jobs (2).
set -eu
src=$(cd "$1" && pwd)
build=$2
out=$3
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2>/dev/null) ||
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$src/packaging/linux/changelog" -S Timestamp)
fi
export SOURCE_DATE_EPOCH
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_BUILD_PATH="$src"
flags() {
  dpkg-buildflags --get "$1"
}
if [ -e "$build" ]; then
  # Only a build folder is emptied, never the sources or a folder above them.
  whole=$(cd "$build" && pwd)
  case "$src/" in "$whole/"*) whole="" ;; esac
  if [ -z "$whole" ] || [ ! -f "$whole/CMakeCache.txt" ]; then
    echo "build-debs.sh: $build is no build folder of its own; not emptying it" >&2
    exit 1
  fi
fi
rm -rf "$build"
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DNDSTOLVANE_SYSTEM_LIBRARIES=ON -DNDSTOLVANE_BUILD_TESTS=OFF \
  -DCMAKE_STRIP="$src/packaging/linux/strip-as-debian.sh" \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
cmake --build "$build" -j "${JOBS:-2}" >/dev/null
cpack --config "$build/CPackConfig.cmake" -B "$build/cpack" >/dev/null
mkdir -p "$out"
cp "$build"/cpack/*.deb "$out"/
