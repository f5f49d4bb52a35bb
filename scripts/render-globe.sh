#!/usr/bin/env bash
# Renders a KML document on a 3D globe, offline, into a PNG:
#   bash scripts/render-globe.sh DOC.kml OUT.png
# CesiumJS (pinned in docs/globe/package-lock.json) runs in headless Chromium with software
# WebGL; the page and the document come from a server on 127.0.0.1. There is no imagery, no
# terrain and no ion: the globe is one plain colour. Installs Chromium and CesiumJS if missing.
# Environment: WIDTH, HEIGHT (pixels, default 1280x800), HEADING, PITCH (degrees, default 30
# and -45), RANGE (distance as a multiple of the fitted view's, default 1), TIMEOUT (seconds
# the page may take, default 180).
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: bash scripts/render-globe.sh DOC.kml OUT.png" >&2
  exit 2
fi
kml=$(realpath "$1")
out=$(realpath -m "$2")
[ -f "$kml" ] || { echo "render-globe: $1: no such file" >&2; exit 1; }

name=render-globe
# shellcheck source=scripts/globe-page.sh
source "$(dirname "$0")/globe-page.sh"
globe_page_prepare
cp "$page/globe.js" "$root/site/"
cp "$kml" "$root/site/doc.kml"
globe_page_shoot "view=globe&kml=doc.kml"
globe_page_png "$out"
