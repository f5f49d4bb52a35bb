#!/usr/bin/env bash
# Checks a 3D Tiles tileset with the official validator (3d-tiles-validator, which checks the
# tileset.json, every .glb through the glTF validator, and their feature ids and property
# tables), offline once installed:
#   bash scripts/validate-tileset.sh DIR/tileset.json [REPORT.json]
# Prints the number of errors, warnings and infos; exits 1 when there is any error or warning.
# The validator is pinned by docs/tileset/validator/package-lock.json and installed into
# ${XDG_CACHE_HOME:-~/.cache}/vantrel-tileset-validator when missing (with sharp pinned to a
# release whose prebuilt binary comes from npm itself).
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: bash scripts/validate-tileset.sh DIR/tileset.json [REPORT.json]" >&2
  exit 2
fi
tileset=$(realpath "$1")
[ -f "$tileset" ] || { echo "validate-tileset: $1: no such file" >&2; exit 1; }
here=$(cd "$(dirname "$0")/.." && pwd)
pins="$here/docs/tileset/validator"

if ! command -v npm >/dev/null; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "validate-tileset: npm is missing; run as root or install it" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null
fi
cache="${XDG_CACHE_HOME:-$HOME/.cache}/vantrel-tileset-validator"
mkdir -p "$cache"
if ! cmp -s "$pins/package-lock.json" "$cache/package-lock.json" ||
   [ ! -x "$cache/node_modules/.bin/3d-tiles-validator" ]; then
  cp "$pins/package.json" "$pins/package-lock.json" "$cache/"
  (cd "$cache" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi

report=${2:-$(mktemp)}
"$cache/node_modules/.bin/3d-tiles-validator" --tilesetFile "$tileset" >"$report" 2>&1 || true
counts=$(node -e '
  const text = require("fs").readFileSync(process.argv[1], "utf8");
  const r = JSON.parse(text.slice(text.indexOf("{")));
  console.log(r.numErrors, r.numWarnings, r.numInfos);' "$report") || {
  echo "validate-tileset: the validator gave no report:" >&2
  tail -5 "$report" >&2
  exit 1
}
read -r errors warnings infos <<<"$counts"
echo "validate-tileset: $errors errors, $warnings warnings, $infos infos ($1)"
[ -n "${2:-}" ] || rm -f "$report"
[ "$errors" -eq 0 ] && [ "$warnings" -eq 0 ]
