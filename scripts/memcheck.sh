#!/usr/bin/env bash
# Runs the whole conversion of a large city (50 000 footprints, with courtyards and parts,
# and its table) under valgrind memcheck in both modes, as KMZ archives too, and the field
# list, and of a smaller city in two projected systems (WGS 84 / UTM, known by its text, and
# ETRS89 / UTM, read through PROJ's database): no leak, no invalid or uninitialised read. Then every case of the seed corpus, intact
# and damaged, and of the fuzz corpus scripts/fuzz.sh has grown, the same way: valgrind also
# sees inside shapelib and ISA-L, which the sanitizer builds do not instrument.
# Builds a plain RelWithDebInfo tree in build-memcheck.
#
#   bash scripts/memcheck.sh [FOOTPRINTS]
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-50000}
build=build-memcheck

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_GUI=OFF -DVANTREL_TESTS=OFF \
  -DVANTREL_BENCH=ON -DVANTREL_FUZZ=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target vantrel-cli make-city make_seeds unpack_case

cli=$PWD/$build/app/vantrel-cli
work=$PWD/$build/memcheck
rm -rf "$work"
mkdir -p "$work/large"
"$build/bench/make-city" "$count" "$work/large/city"
mkdir -p "$work/projected"
"$build/bench/make-city" 5000 "$work/projected/wgs84" --utm
for ext in shp shx dbf; do cp "$work/projected/wgs84.$ext" "$work/projected/etrs89.$ext"; done
sed 's/WGS_1984_UTM/ETRS_1989_UTM/; s/GCS_WGS_1984/GCS_ETRS_1989/; s/D_WGS_1984/D_ETRS_1989/;
     s/SPHEROID\["WGS_1984",6378137.0,298.257223563\]/SPHEROID["GRS_1980",6378137.0,298.257222101]/' \
  "$work/projected/wgs84.prj" >"$work/projected/etrs89.prj"
grep -q 'SPHEROID\["GRS_1980"' "$work/projected/etrs89.prj" || { echo "memcheck: no ETRS89 .prj" >&2; exit 1; }

valgrind=(valgrind -q --suppressions="$PWD/scripts/valgrind.supp" --leak-check=full
  --errors-for-leak-kinds=definite,indirect)
memcheck=("${valgrind[@]}" --error-exitcode=1)
echo "== $count footprints, fixed height"
"${memcheck[@]}" "$cli" convert "$work/large/city.shp" "$work/large/fixed.kml" --height 10
echo "== $count footprints, heights from HEIGHT"
"${memcheck[@]}" "$cli" convert "$work/large/city.shp" "$work/large/field.kml" --field HEIGHT --scale 1.5
# The archives: valgrind sees inside ISA-L's deflate, as the sanitizer builds do not.
echo "== $count footprints, heights from HEIGHT, a KMZ archive, flat and tiled"
"${memcheck[@]}" "$cli" convert "$work/large/city.shp" "$work/large/field.kmz" --field HEIGHT --scale 1.5
"${memcheck[@]}" "$cli" convert "$work/large/city.shp" "$work/large/tiled.kmz" --field HEIGHT --tiles
echo "== 5000 footprints in WGS 84 / UTM zone 32N and in ETRS89 / UTM zone 32N"
"${memcheck[@]}" "$cli" convert "$work/projected/wgs84.shp" "$work/projected/wgs84.kml" --field HEIGHT
"${memcheck[@]}" "$cli" convert "$work/projected/etrs89.shp" "$work/projected/etrs89.kml" --field HEIGHT
echo "== fields"
"${memcheck[@]}" "$cli" fields "$work/large/city.shp"

echo "== the seed corpus, intact and damaged, and the fuzz corpus when there is one"
"$build/fuzz/make_seeds" "$work/seeds" >/dev/null
supp=$PWD/scripts/valgrind.supp
export cli work supp
check_case() {  # a case file and the runs to make; prints valgrind's report when it finds anything
  local dir
  dir=$(mktemp -d "$work/case.XXXXXX")
  "$work/../fuzz/unpack_case" "$1" "$dir" >/dev/null
  local runs=("--field HEIGHT")
  [[ $2 == all ]] && runs=("--height 3" "--field HEIGHT" "fields")
  for options in "${runs[@]}"; do
    local args
    if [[ $options == fields ]]; then args=(fields case.shp); else read -ra args <<<"convert case.shp out.kml $options"; fi
    # The command's own status 1 is an answer, not a fault: what counts is what valgrind
    # says, and with -q it says nothing unless it finds something.
    (cd "$dir" && valgrind -q --suppressions="$supp" --leak-check=full \
       --errors-for-leak-kinds=definite,indirect "$cli" "${args[@]}" >/dev/null 2>"$dir/valgrind.txt") || true
    if grep -q '^==[0-9]*== ' "$dir/valgrind.txt"; then
      echo "$(basename "$1") ${args[*]}:"
      grep '^==[0-9]*== ' "$dir/valgrind.txt" | head -n 20
    fi
  done
  rm -rf "$dir"
}
export -f check_case
report=$work/corpus-report.txt
# Every seed three ways; the grown fuzz corpus, much larger, once in field mode, which reads
# the layer and the table alike.
find "$work/seeds" -type f -print0 | xargs -0 -P "$(nproc)" -I{} bash -c 'check_case "$1" all' _ {} >"$report"
if [[ -d build-fuzz/corpus ]]; then
  find build-fuzz/corpus -type f -print0 | xargs -0 -P "$(nproc)" -I{} bash -c 'check_case "$1" once' _ {} >>"$report"
fi
if [[ -s "$report" ]]; then
  cat "$report" >&2
  echo "memcheck: valgrind reported on the corpus" >&2
  exit 1
fi
echo "memcheck: clean"
