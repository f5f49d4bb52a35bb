#!/usr/bin/env bash
# Renders a 3D Tiles tileset on a 3D globe, offline, into a PNG, and prints the properties of
# the building CesiumJS picks in the middle of the picture (JSON, on standard output; for a
# tileset of several layers, its layer's name and a picked building of each layer too):
#   bash scripts/render-tileset.sh DIR/tileset.json OUT.png
# CesiumJS (pinned in docs/globe/package-lock.json) runs in headless Chromium with software
# WebGL; the page and the tileset come from a server on 127.0.0.1. There is no imagery, no
# terrain and no ion: the globe is one plain colour. Installs Chromium and CesiumJS if missing.
# Fails when CesiumJS cannot load the tileset or picks no building with properties (of each
# layer, when it has several); a tileset made without --name, --description or --attributes
# has no properties to pick.
# Environment: WIDTH, HEIGHT (pixels, default 1280x800), HEADING, PITCH (degrees, default 30
# and -45), RANGE (distance as a multiple of the fitted view's, default 1), TIMEOUT (seconds
# the page may take, default 180).
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: bash scripts/render-tileset.sh DIR/tileset.json OUT.png" >&2
  exit 2
fi
tileset=$(realpath "$1")
out=$(realpath -m "$2")
[ -f "$tileset" ] || { echo "render-tileset: $1: no such file" >&2; exit 1; }

name=render-tileset
# shellcheck source=scripts/globe-page.sh
source "$(dirname "$0")/globe-page.sh"
globe_page_prepare
cp "$here/docs/tileset/tileset.js" "$root/site/"
ln -s "$(dirname "$tileset")" "$root/site/tileset"
globe_page_shoot "view=tileset&tileset=tileset/$(basename "$tileset")"

picked=$(cat "$root/site/picked.json" 2>/dev/null || echo null)
echo "$picked"
globe_page_png "$out"
if [ "$picked" = null ] || ! grep -q '"properties":{"' <<<"$picked"; then
  echo "render-tileset: CesiumJS picked no building with properties (was the tileset made with --attributes?)" >&2
  exit 1
fi
if grep -q '"missing":\["' <<<"$picked"; then
  echo "render-tileset: CesiumJS picked no building of some layer" >&2
  exit 1
fi
