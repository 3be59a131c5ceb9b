#!/bin/sh
# The Windows zip and installer built again from a copy of the sources in
# another folder, with the same SOURCE_DATE_EPOCH: the same bytes as those of
# this build.
#   test_reproducible.sh SOURCE_DIR BUILD_DIR BUILD_TYPE EPOCH WORK_DIR
set -eu
src=$1 build=$2 type=$3 work=$5
export SOURCE_DATE_EPOCH=$4
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# The build folder where it is in this tree: paths below the sources are
# written relative to them.
relative=$(realpath --relative-to="$src" "$build")
copy="$work/elsewhere/sources"
rm -rf "$work"
sh "$src/packaging/copy-sources.sh" "$src" "$copy"
cmake -S "$copy" -B "$copy/$relative" -DCMAKE_TOOLCHAIN_FILE="$copy/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE="$type" -DNDSTOLVANE_BUILD_GUI=ON -DNDSTOLVANE_BUILD_TESTS=OFF \
  >"$work/build.log" 2>&1 &&
  cmake --build "$copy/$relative" -j 2 --target ndst_windows_dist >>"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; fail "the second build"; }
for file in "$build"/dist/*; do
  again="$copy/$relative/dist/$(basename "$file")"
  cmp "$file" "$again" || fail "$(basename "$file") differs between two builds in different folders"
done
[ "$(ls "$build/dist")" = "$(ls "$copy/$relative/dist")" ] || fail "the two builds packed other files"
rm -rf "$work"
echo "$(ls "$build/dist" | tr '\n' ' ')built twice: the same bytes"
