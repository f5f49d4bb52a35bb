#!/usr/bin/env bash
# Runs the command line itself, built with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-hostile), over every damaged and intact case of the seed corpus, and over the fuzz
# corpus that scripts/fuzz.sh has grown when there is one. Each case is converted with a fixed
# height, with a listed height field, with a field the table lacks and styled (every field as
# attributes, the first as the description and the colours), and its fields are listed. Every
# run must end within a few seconds with exit status 0 or 1, say only the command's own
# messages, write a whole document that is XML (xmllint) with none of the table's markup live,
# or leave the older one as it was, and leave no temporary file behind.
#
#   bash scripts/hostile.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build-hostile

if [[ "${1:-}" == "--case" ]]; then
  # One case: $2 the case file, $3 a fresh folder for it. Prints nothing when all is well.
  casefile=$2 work=$3
  cli=$root/$build/app/vantrel-cli
  name=$(basename "$casefile")
  mkdir -p "$work"
  "$root/$build/fuzz/unpack_case" "$casefile" "$work" >/dev/null
  messages='^(Shp file is not found\.|Shp file is not opened\.|Shp type is not polygon\.|Kml file is not accessed\.|Kml file is not written\.|Height field is not found\.|Prj file is not understood\.|Coordinates are not transformed\.|Height value is out of range\.|Encoding is not known\.|Attribute field is not found\.|Colour is not understood\.|Memory is not enough\.|Completed)$'
  problem() { echo "$name: $*"; }
  # Runs the command line in the case's folder; sets status and err (its standard error).
  run() {
    set +e
    (cd "$work" && timeout 10 "$cli" "$@") >"$work.out" 2>"$work.err"
    status=$?
    set -e
    err=$(cat "$work.err")
  }

  run fields case.shp --all
  first=$(head -n 1 "$work.out" | cut -f 1)
  run fields case.shp
  field=$(head -n 1 "$work.out")
  case $status in
    0) [[ -z "$err" ]] || problem "fields said: $(head -c 500 <<<"$err")" ;;
    1) [[ "$err" == "vantrel-cli: no attribute table beside case.shp" ]] || problem "fields said: $(head -c 500 <<<"$err")" ;;
    124) problem "fields hung (killed after 10 s)" ;;
    *) problem "fields ended with status $status: $(head -c 2000 <<<"$err")" ;;
  esac

  for mode in fixed listed missing styled; do
    case $mode in
      fixed) options=(--height 3) ;;
      listed) options=(--field "${field:-HEIGHT}" --scale 2) ;;
      missing) options=(--field NO_SUCH_FIELD) ;;
      # The table's text where viewers render HTML: the first field as description and
      # colours (the legend), every field as attributes.
      styled) options=(--attributes --color-by "${first:-NAME}" --description "${first:-NAME}") ;;
    esac
    printf 'older document' >"$work/out.kml"
    before=$(ls -A "$work")
    run convert case.shp out.kml "${options[@]}"
    case $status in
      0|1) ;;
      124) problem "convert ($mode) hung (killed after 10 s)"; continue ;;
      *) problem "convert ($mode) ended with status $status: $(head -c 2000 <<<"$err")"; continue ;;
    esac
    # Besides the messages the command line may add notes of its own, marked as such, and
    # after a failure's message the line that says what to fix.
    if grep -v '^vantrel-cli: warning: ' <<<"$err" |
       messages="$messages" awk 'BEGIN { m = ENVIRON["messages"] }
         reason { reason = 0; next } $0 ~ m { reason = $0 != "Completed"; next } { bad = 1 } END { exit !bad }'; then
      problem "convert ($mode) said: $(head -c 500 <<<"$err")"
    fi
    # "Completed" ends a run that wrote its document, and only such a run.
    if [[ $status == 0 ]]; then
      [[ "$(tail -n 1 <<<"$err")" == "Completed" ]] || problem "convert ($mode) wrote but did not end with Completed"
    else
      ! grep -qx 'Completed' <<<"$err" || problem "convert ($mode) failed but said Completed"
    fi
    document=$(cat "$work/out.kml")
    if [[ $status == 0 ]]; then
      [[ "$document" == '<?xml'* && "$document" == *'</kml>' ]] || problem "convert ($mode) wrote a partial document"
      if command -v xmllint >/dev/null; then
        xmllint --noout "$work/out.kml" 2>/dev/null || problem "convert ($mode) wrote a document that is no XML"
      fi
      # Markup of the table's made live: an element of its own in a description's HTML (as
      # data, in ExtendedData, it is text already).
      if tr -d '\r\n' <"$work/out.kml" | grep -o '<description>[^<]*</description>' |
         grep -qE '&lt;/?(img|b|i|h1|script)[ &]'; then
        problem "convert ($mode) made the table's markup live"
      fi
    else
      [[ "$document" == 'older document' ]] || problem "convert ($mode) touched the older document"
    fi
    after=$(ls -A "$work")
    [[ "$after" == "$before" ]] || problem "convert ($mode) left files behind: $after"
  done
  rm -rf "$work" "$work.out" "$work.err"
  exit 0
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=ON -DVANTREL_GUI=OFF \
  -DVANTREL_BENCH=OFF -DVANTREL_FUZZ=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target vantrel-cli make_seeds unpack_case

rm -rf "$build/seeds" "$build/hostile"
"$build/fuzz/make_seeds" "$build/seeds" >/dev/null
mkdir -p "$build/hostile"
cases=("$build"/seeds/*)
# The corpora of the targets whose inputs are cases (the encoding's and the legend's are not).
for target in fuzz_layer fuzz_table fuzz_convert; do
  [[ -d build-fuzz/corpus/$target ]] || continue
  while IFS= read -r -d '' f; do cases+=("$f"); done < <(find "build-fuzz/corpus/$target" -type f -print0)
done

# A sanitizer report ends the run with status 86, never with the command's own 1.
export ASAN_OPTIONS=detect_leaks=1:exitcode=86
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=86
report=$build/hostile/report.txt
printf '%s\0' "${cases[@]}" | xargs -0 -P "$(nproc)" -I{} \
  bash -c 'bash "$0" --case "$1" "$2/$(basename "$1")-$$"' "$0" {} "$root/$build/hostile" >"$report"

if [[ -s "$report" ]]; then
  cat "$report" >&2
  echo "hostile: $(grep -c '' "$report") problems over ${#cases[@]} cases" >&2
  exit 1
fi
echo "hostile: ${#cases[@]} cases, each converted four ways and listed, all answered cleanly"
