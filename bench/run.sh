#!/usr/bin/env bash
# Whole-process benchmark of the conversion on synthetic cities.
#
#   bash bench/run.sh [BUILD_DIR]
#
# For every city size: `vantrel-cli convert` in fixed mode (--height 10), field mode
# (--field HEIGHT) and attribute mode (--field HEIGHT --attributes: every field of the row as
# ExtendedData), the floor (kml-floor: the least program writing the same bytes) in each
# mode, `vantrel-cli convert` in fixed and field mode on the same city in UTM zone 32N
# (make-city --utm: every vertex goes through PROJ, which the floor does not do, so it is held
# against the longitude/latitude city instead), and, where ogr2ogr is installed, GDAL's LIBKML
# driver as a peer; and the field-mode document as a KMZ archive, flat and tiled, and as a 3D
# Tiles tileset (DIR/tileset.json), against the flat KML, and the tiled archive of two layers
# of half the buildings each (make-city N/2 with SEED and SEED+1), against the one layer; and
# fixed mode on the same city in other projected systems (make-city --crs: the British
# National Grid around Birmingham, ETRS89 LAEA Europe around Prague, NAD83 / New York Long
# Island in US feet, NSIDC's polar stereographic north at 88.5 N), each held against a run of
# the longitude/latitude city of its own, straight before it. The runs of one size alternate
# (cli, utm, floor, cli, utm, floor, ...)
# after one warm-up run of each, so a drift of the machine's speed touches all of them alike;
# every figure is the median of RUNS runs as GNU time reports them. The peer's runs follow
# those rounds rather than sit between them:
# the hundreds of megabytes it gives back on exit would otherwise be paid for, as fresh
# memory, by whichever program runs next on a virtual machine. The converter's document must
# equal the floor's byte for byte, or the script stops.
#
# Environment:
#   SIZES     city sizes in buildings         (default "10000 100000 1000000")
#   RUNS      counted runs per program        (default 5)
#   WORK      cities and documents            (default /tmp/vantrel-bench; never the repo)
#   PEER_MAX  largest size ogr2ogr runs at    (default 100000: at a million buildings it
#             needs minutes and gigabytes)
#   SEED      seed of the generated cities    (default 1)
#   SYSTEMS   EPSG codes of the other projected cities (default "27700 3035 2263 3413"; "" for none)
#   SCALING   1: after the sizes, a scaling table: fixed mode on the largest
#             size confined by taskset to 1, 2, 4 and 8 processors (SCALING_CPUS, default
#             "0 0-1 0-3 0-7"), against a copy of the finished document (cp, one processor)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build-bench}
SIZES=${SIZES:-"10000 100000 1000000"}
RUNS=${RUNS:-5}
WORK=${WORK:-/tmp/vantrel-bench}
PEER_MAX=${PEER_MAX:-100000}
SEED=${SEED:-1}
SYSTEMS=${SYSTEMS-"27700 3035 2263 3413"}
SCALING=${SCALING:-0}
SCALING_CPUS=${SCALING_CPUS:-"0 0-1 0-3 0-7"}
TIME=/usr/bin/time

if [ ! -x "$TIME" ]; then
  echo "run.sh: GNU time is missing (/usr/bin/time); on Debian: apt-get install time" >&2
  exit 1
fi
case "$WORK" in "$repo"|"$repo"/*)
  echo "run.sh: WORK must lie outside the repository" >&2; exit 1 ;;
esac

# A Release build of our own, unless the one given is already there.
if [ ! -x "$build/app/vantrel-cli" ] || [ ! -x "$build/bench/kml-floor" ] ||
   [ ! -x "$build/bench/make-city" ]; then
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTREL_GUI=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target vantrel-cli kml-floor make-city >/dev/null
cli=$build/app/vantrel-cli
floor=$build/bench/kml-floor
peer=$(command -v ogr2ogr || true)
mkdir -p "$WORK"

median() { sort -g | awk '{v[NR] = $1} END {if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}'; }

# run NAME COMMAND...: one timed run, appending "wall cpu rss_kib" to $WORK/NAME.times.
# Wall and CPU (user + system) come from bash's own clock with millisecond resolution, the
# peak resident set from GNU time (%M), which runs the command.
run() {
  local name=$1; shift
  rm -f "$WORK/$name.kml" "$WORK/$name.kmz"
  local TIMEFORMAT='%3R %3U %3S' times
  if ! times=$( { time "$TIME" -f "%M" -o "$WORK/$name.rss" "$@" >"$WORK/$name.log" 2>&1; } 2>&1 ); then
    echo "run.sh: $name failed:" >&2; cat "$WORK/$name.log" >&2; exit 1
  fi
  echo "$times $(cat "$WORK/$name.rss")" |
    awk '{printf "%s %.3f %s\n", $1, $2 + $3, $4}' >>"$WORK/$name.times"
}

# invoke NAME: one timed run of the program NAME stands for, on the city at $base (or, in UTM,
# at $utm).
invoke() {
  local out="$WORK/$1.kml"
  case $1 in
    cli-fixed-*) run "$1" "$cli" convert "$base.shp" "$out" --height 10 ;;
    cli-field-*) run "$1" "$cli" convert "$base.shp" "$out" --field HEIGHT ;;
    floor-fixed-*) run "$1" "$floor" "$base.shp" "$out" --height 10 ;;
    floor-field-*) run "$1" "$floor" "$base.shp" "$out" --field HEIGHT ;;
    cli-attributes-*) run "$1" "$cli" convert "$base.shp" "$out" --field HEIGHT --attributes ;;
    floor-attributes-*) run "$1" "$floor" "$base.shp" "$out" --field HEIGHT --attributes ;;
    utm-fixed-*) run "$1" "$cli" convert "$utm.shp" "$out" --height 10 ;;
    utm-field-*) run "$1" "$cli" convert "$utm.shp" "$out" --field HEIGHT ;;
    crs*-fixed-*) code=${1#crs}; code=${code%%-*}; run "$1" "$cli" convert "$WORK/city$code-$n.shp" "$out" --height 10 ;;
    lonlat*-fixed-*) run "$1" "$cli" convert "$base.shp" "$out" --height 10 ;;
    kmz-field-*) run "$1" "$cli" convert "$base.shp" "$WORK/$1.kmz" --field HEIGHT ;;
    tiles-field-*) run "$1" "$cli" convert "$base.shp" "$WORK/$1.kmz" --field HEIGHT --tiles ;;
    tileset-field-*) rm -rf "$WORK/$1"; run "$1" "$cli" convert "$base.shp" "$WORK/$1/tileset.json" --field HEIGHT ;;
    layers-field-*) run "$1" "$cli" convert "$halves-a.shp" "$halves-b.shp" "$WORK/$1.kmz" --field HEIGHT --tiles ;;
    peer-*) run "$1" "$peer" -f LIBKML "$out" "$base.shp" -dialect SQLite -sql \
      "SELECT CastToXYZ(geometry, HEIGHT * 1.0) AS geometry, 'relativeToGround' AS altitudeMode, 1 AS extrude FROM $layer" ;;
  esac
}

# discard NAME: removes what the run NAME wrote. Every output goes as soon as nothing needs it
# any more: a round leaves gigabytes of documents behind, and the kernel writing those back to
# disk while the next runs go on (and freeing what they hold) would weigh on whichever run
# falls there.
discard() { [ -n "$1" ] && rm -rf "$WORK/$1.kml" "$WORK/$1.kmz" "$WORK/$1"; }

declare -A wall cpu rss bytes
for n in $SIZES; do
  base=$WORK/city$n
  utm=$WORK/cityutm$n
  for city in "$base" "$utm"; do
    if [ ! -s "$city.shp" ] || [ ! -s "$city.dbf" ] || [ "$(cat "$city.seed" 2>/dev/null)" != "$SEED" ]; then
      echo "generating a city of $n buildings in $city.*"
      "$build/bench/make-city" "$n" "$city" --seed "$SEED" $([ "$city" = "$utm" ] && echo --utm)
      echo "$SEED" >"$city.seed"
    fi
  done
  for code in $SYSTEMS; do
    city=$WORK/city$code-$n
    if [ ! -s "$city.shp" ] || [ ! -s "$city.dbf" ] || [ "$(cat "$city.seed" 2>/dev/null)" != "$SEED" ]; then
      echo "generating a city of $n buildings in EPSG:$code in $city.*"
      "$build/bench/make-city" "$n" "$city" --seed "$SEED" --crs "$code"
      echo "$SEED" >"$city.seed"
    fi
  done
  # The same number of buildings in two layers, for a tiled archive of several layers.
  halves=$WORK/cityhalf$n
  for half in a b; do
    city=$halves-$half
    seed=$([ $half = a ] && echo "$SEED" || echo $((SEED + 1)))
    if [ ! -s "$city.shp" ] || [ ! -s "$city.dbf" ] || [ "$(cat "$city.seed" 2>/dev/null)" != "$seed" ]; then
      echo "generating a city of $((n / 2)) buildings in $city.*"
      "$build/bench/make-city" $((n / 2)) "$city" --seed "$seed"
      echo "$seed" >"$city.seed"
    fi
  done
  layer=$(basename "$base")
  # Each UTM run straight after the longitude/latitude run it is held against, as each floor
  # run after the converter's, so that what the run before left behind (a document of
  # hundreds of megabytes still being written back) weighs on both alike.
  names=("cli-fixed-$n" "utm-fixed-$n" "floor-fixed-$n" "cli-field-$n" "utm-field-$n" "floor-field-$n"
         "cli-attributes-$n" "floor-attributes-$n" "kmz-field-$n" "tiles-field-$n" "layers-field-$n"
         "tileset-field-$n")
  # Each projected city's run straight after a longitude/latitude run of its own, held against
  # that one alone: where in the round a run falls (after which program, how much memory that
  # one gave back) moves a figure on a virtual machine more than a ratio's goal leaves room for.
  for code in $SYSTEMS; do names+=("lonlat$code-fixed-$n" "crs$code-fixed-$n"); done
  with_peer=0
  if [ -n "$peer" ] && [ "$n" -le "$PEER_MAX" ]; then with_peer=1; fi
  for name in "${names[@]}" "peer-$n"; do rm -f "$WORK/$name.times"; done

  for ((r = 0; r <= RUNS; r++)); do  # run 0 is the warm-up
    for name in "${names[@]}"; do
      invoke "$name"
      if ((r > 0)); then discard "$name"; fi
    done
    if ((r == 0)); then
      for mode in fixed field attributes; do
        if ! cmp -s "$WORK/cli-$mode-$n.kml" "$WORK/floor-$mode-$n.kml"; then
          echo "run.sh: at $n buildings ($mode) vantrel-cli and kml-floor wrote different documents" >&2
          exit 1
        fi
      done
      for mode in fixed field; do
        # The UTM city comes out around 10 E, 53.55 N, or it was not transformed.
        first=$(grep -a -m1 -E '^-?[0-9]+\.[0-9]+,' "$WORK/utm-$mode-$n.kml" || true)
        case $first in
          9.*,53.*|10.*,53.*) ;;
          *) echo "run.sh: at $n buildings ($mode) the UTM city's first vertex is not near 10 E, 53.55 N: $first" >&2
             exit 1 ;;
        esac
      done
      for code in $SYSTEMS; do
        # Each projected city comes out where its system is used, or it was not transformed.
        first=$(grep -a -m1 -E '^-?[0-9]+\.[0-9]+,' "$WORK/crs$code-fixed-$n.kml" || true)
        case $code:$first in
          27700:-1.*,52.*|27700:-2.*,52.*|3035:14.*,49.*|3035:14.*,50.*|2263:-73.*,40.*|3413:*,88.*) ;;
          *) echo "run.sh: at $n buildings the EPSG:$code city's first vertex is not where that system is used: $first" >&2
             exit 1 ;;
        esac
      done
      # The flat archive's doc.kml is the KML document.
      if command -v unzip >/dev/null && ! unzip -p "$WORK/kmz-field-$n.kmz" doc.kml | cmp -s - "$WORK/cli-field-$n.kml"; then
        echo "run.sh: at $n buildings the KMZ's doc.kml is not the KML document" >&2
        exit 1
      fi
      # What the report gives of the documents' sizes, before they go.
      bytes[kml-fixed]=$(stat -c %s "$WORK/cli-fixed-$n.kml")
      bytes[kml-field]=$(stat -c %s "$WORK/cli-field-$n.kml")
      for mode in kmz tiles layers; do bytes[$mode]=$(stat -c %s "$WORK/$mode-field-$n.kmz"); done
      bytes[tileset]=$(du -sb "$WORK/tileset-field-$n" | cut -f1)
      for name in "${names[@]}"; do
        rm -f "$WORK/$name.times"
        discard "$name"
      done
    fi
  done
  if ((with_peer)); then
    for ((r = 0; r <= RUNS; r++)); do
      invoke "peer-$n"
      discard "peer-$n"
      if ((r == 0)); then rm -f "$WORK/peer-$n.times"; fi
    done
  fi

  for name in "${names[@]}" "peer-$n"; do
    [ -s "$WORK/$name.times" ] || continue
    wall[$name]=$(cut -d' ' -f1 "$WORK/$name.times" | median)
    cpu[$name]=$(cut -d' ' -f2 "$WORK/$name.times" | median)
    rss[$name]=$(cut -d' ' -f3 "$WORK/$name.times" | median)
  done
  shp_kib=$(( $(stat -c %s "$base.shp") / 1024 ))
  kml_kib=$(( bytes[kml-fixed] / 1024 ))
  budget_kib=$(( 2 * shp_kib + 64 * 1024 ))

  echo
  echo "== $n buildings: .shp $(mib $shp_kib) MiB, KML $(mib $kml_kib) MiB; medians of $RUNS runs; memory budget $(mib $budget_kib) MiB (2 x .shp + 64 MiB)"
  printf '%-12s %-10s %9s %9s %10s %11s %10s\n' program mode "wall s" "cpu s" "peak MiB" "wall/floor" "cpu/floor"
  for mode in fixed field attributes; do
    for prog in cli floor; do
      name=$prog-$mode-$n
      printf '%-12s %-10s %9s %9s %10s %11s %10s\n' "$([ $prog = cli ] && echo vantrel-cli || echo kml-floor)" \
        "$mode" "${wall[$name]}" "${cpu[$name]}" "$(mib "${rss[$name]}")" \
        "$(ratio "${wall[$name]}" "${wall[floor-$mode-$n]}")" "$(ratio "${cpu[$name]}" "${cpu[floor-$mode-$n]}")"
    done
  done
  if [ -n "${wall[peer-$n]:-}" ]; then
    printf '%-12s %-10s %9s %9s %10s %11s %10s\n' ogr2ogr field "${wall[peer-$n]}" "${cpu[peer-$n]}" \
      "$(mib "${rss[peer-$n]}")" "$(ratio "${wall[peer-$n]}" "${wall[floor-field-$n]}")" \
      "$(ratio "${cpu[peer-$n]}" "${cpu[floor-field-$n]}")"
  elif [ -z "$peer" ]; then
    echo "ogr2ogr (LIBKML): not installed, not measured"
  else
    echo "ogr2ogr (LIBKML): not run above PEER_MAX=$PEER_MAX buildings"
  fi
  echo "the same city in UTM zone 32N, every vertex transformed, against the longitude/latitude city:"
  printf '%-12s %-10s %9s %9s %10s %11s %10s\n' program mode "wall s" "cpu s" "peak MiB" "wall/lonlat" "cpu/lonlat"
  for mode in fixed field; do
    name=utm-$mode-$n
    printf '%-12s %-10s %9s %9s %10s %11s %10s\n' vantrel-cli "$mode" "${wall[$name]}" "${cpu[$name]}" \
      "$(mib "${rss[$name]}")" "$(ratio "${wall[$name]}" "${wall[cli-$mode-$n]}")" \
      "$(ratio "${cpu[$name]}" "${cpu[cli-$mode-$n]}")"
  done
  if [ -n "$SYSTEMS" ]; then
    echo "the same city in other projected systems, fixed mode, against the longitude/latitude runs paired with them:"
    printf '%-12s %-10s %9s %9s %10s %11s %11s %10s\n' program EPSG "wall s" "cpu s" "peak MiB" "lonlat s" "wall/lonlat" "cpu/lonlat"
    for code in $SYSTEMS; do
      name=crs$code-fixed-$n
      pair=lonlat$code-fixed-$n
      printf '%-12s %-10s %9s %9s %10s %11s %11s %10s\n' vantrel-cli "$code" "${wall[$name]}" "${cpu[$name]}" \
        "$(mib "${rss[$name]}")" "${wall[$pair]}" "$(ratio "${wall[$name]}" "${wall[$pair]}")" \
        "$(ratio "${cpu[$name]}" "${cpu[$pair]}")"
    done
  fi
  echo "KMZ archives of the field-mode document, flat and tiled (and tiled from two layers of half the buildings each),"
  echo "and the 3D Tiles tileset of it, against the flat KML:"
  printf '%-12s %-10s %9s %9s %10s %11s %10s\n' program mode "wall s" "cpu s" "peak MiB" "wall/kml" "size/kml"
  for mode in kmz tiles layers tileset; do
    name=$mode-field-$n
    printf '%-12s %-10s %9s %9s %10s %11s %10s\n' vantrel-cli "$mode" "${wall[$name]}" "${cpu[$name]}" \
      "$(mib "${rss[$name]}")" "$(ratio "${wall[$name]}" "${wall[cli-field-$n]}")" \
      "$(ratio "${bytes[$mode]}" "${bytes[kml-field]}")"
  done
  for name in cli-fixed cli-field cli-attributes utm-fixed utm-field kmz-field tiles-field layers-field tileset-field; do
    over=$(awk -v r="${rss[$name-$n]}" -v b="$budget_kib" 'BEGIN {print (r > b) ? "OVER" : "within"}')
    case ${name%%-*} in
      utm) label="${name#*-}, UTM" ;;
      kmz | tiles | tileset) label="${name#*-}, ${name%%-*}" ;;
      *) label=${name#*-} ;;
    esac
    echo "vantrel-cli $label: peak $(mib "${rss[$name-$n]}") MiB, $over the budget"
  done
  rm -f "$WORK"/*-"$n".kml "$WORK"/*-"$n".kmz
  rm -rf "$WORK/tileset-field-$n"
done

# Growth: what ten times the buildings costs, for each pair of sizes ten times apart.
for n in $SIZES; do
  m=$((n * 10))
  [ -n "${wall[cli-fixed-$m]:-}" ] || continue
  echo
  echo "== growth $n -> $m buildings (wall, cpu: times as long)"
  for name in cli-fixed cli-field cli-attributes floor-fixed floor-field floor-attributes utm-fixed utm-field peer; do
    if [ -z "${wall[$name-$n]:-}" ] || [ -z "${wall[$name-$m]:-}" ]; then continue; fi
    printf '%-12s wall x%-7s cpu x%s\n' "$name" "$(ratio "${wall[$name-$m]}" "${wall[$name-$n]}")" \
      "$(ratio "${cpu[$name-$m]}" "${cpu[$name-$n]}")"
  done
done

# Scaling: the fixed-mode conversion of the largest city on 1, 2, 4 and 8 processors, the runs
# of each round alternating, against a copy of the finished document of the same size on the
# same file system: what no conversion can be faster than.
if [ "$SCALING" = 1 ]; then
  n=${SIZES##* }
  base=$WORK/city$n
  read -r -a sets <<<"$SCALING_CPUS"
  names=()
  for set in "${sets[@]}"; do names+=("scale$set"); done
  for name in "${names[@]}" copy; do rm -f "$WORK/$name.times"; done
  "$cli" convert "$base.shp" "$WORK/finished.kml" --height 10 >/dev/null 2>&1
  for ((r = 0; r <= RUNS; r++)); do
    for set in "${sets[@]}"; do
      run "scale$set" taskset -c "$set" "$cli" convert "$base.shp" "$WORK/scale$set.kml" --height 10
      discard "scale$set"
    done
    rm -f "$WORK/copy.kml"
    run copy taskset -c "${sets[0]}" cp "$WORK/finished.kml" "$WORK/copy.kml"
    discard copy
    if ((r == 0)); then for name in "${names[@]}" copy; do rm -f "$WORK/$name.times"; done; fi
  done
  for name in "${names[@]}" copy; do
    wall[$name]=$(cut -d' ' -f1 "$WORK/$name.times" | median)
    cpu[$name]=$(cut -d' ' -f2 "$WORK/$name.times" | median)
    rss[$name]=$(cut -d' ' -f3 "$WORK/$name.times" | median)
  done
  echo
  echo "== scaling: fixed mode at $n buildings, KML $(mib $(( $(stat -c %s "$WORK/finished.kml") / 1024 ))) MiB; medians of $RUNS runs"
  printf '%-12s %-12s %9s %9s %10s %11s %10s\n' program processors "wall s" "cpu s" "peak MiB" "wall/one" "wall/copy"
  for set in "${sets[@]}"; do
    name=scale$set
    count=$(taskset -c "$set" nproc)
    printf '%-12s %-12s %9s %9s %10s %11s %10s\n' vantrel-cli "$count ($set)" "${wall[$name]}" "${cpu[$name]}" \
      "$(mib "${rss[$name]}")" "$(ratio "${wall[$name]}" "${wall[scale${sets[0]}]}")" \
      "$(ratio "${wall[$name]}" "${wall[copy]}")"
  done
  printf '%-12s %-12s %9s %9s %10s %11s %10s\n' cp "1 (${sets[0]})" "${wall[copy]}" "${cpu[copy]}" \
    "$(mib "${rss[copy]}")" "-" "1.00"
  rm -f "$WORK"/scale*.kml "$WORK/copy.kml" "$WORK/finished.kml"
fi
