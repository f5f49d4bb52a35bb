#!/usr/bin/env bash
# Renders a 3D Tiles tileset on a 3D globe, offline, into a PNG, and prints the properties of
# the building CesiumJS picks in the middle of the picture (JSON, on standard output; for a
# tileset of several layers, its layer's name and a picked building of each layer too):
#   bash scripts/render-tileset.sh DIR/tileset.json OUT.png
# CesiumJS (pinned in docs/globe/package-lock.json) runs in headless Chromium with software
# WebGL; the page and the tileset come from a server on 127.0.0.1. There is no imagery, no
# terrain and no ion: the globe is one plain colour. Installs Chromium and CesiumJS if missing.
# Fails when CesiumJS cannot load the tileset or picks no building with properties (of each
# layer, when it has several).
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

here=$(cd "$(dirname "$0")/.." && pwd)
page="$here/docs/globe"
tiles_page="$here/docs/tileset"
width=${WIDTH:-1280}
height=${HEIGHT:-800}

# Chromium and an optimiser for the PNG, from Debian.
need=()
command -v chromium >/dev/null || need+=(chromium)
command -v pngquant >/dev/null || need+=(pngquant)
command -v node >/dev/null || need+=(nodejs)
command -v npm >/dev/null || need+=(npm)
if ((${#need[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "render-tileset: missing ${need[*]}; run as root or install them" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

# CesiumJS into a cache outside the repository, exactly as the lock file pins it.
cache="${XDG_CACHE_HOME:-$HOME/.cache}/vantrel-globe"
mkdir -p "$cache"
if ! cmp -s "$page/package-lock.json" "$cache/package-lock.json" ||
   [ ! -f "$cache/node_modules/cesium/Build/Cesium/Cesium.js" ]; then
  cp "$page/package.json" "$page/package-lock.json" "$cache/"
  (cd "$cache" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >/dev/null)
fi

# What the server shows: the page, Cesium's own build and assets, and the document.
root=$(mktemp -d)
server=""
browser=""
cleanup() {
  [ -z "$browser" ] || kill "$browser" 2>/dev/null || true
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  [ -z "$browser" ] || wait "$browser" 2>/dev/null || true
  # Chromium's helpers may still write into the profile for a moment after it has stopped.
  for _ in $(seq 50); do rm -rf "$root" 2>/dev/null && break; sleep 0.1; done
}
trap cleanup EXIT
mkdir "$root/site"
cp "$tiles_page/index.html" "$tiles_page/tileset.js" "$root/site/"
ln -s "$cache/node_modules/cesium/Build/Cesium" "$root/site/cesium"
ln -s "$(dirname "$tileset")" "$root/site/tileset"

python3 "$page/serve.py" "$root/site" "$root/port" &
server=$!
for _ in $(seq 100); do [ -s "$root/port" ] && break; sleep 0.1; done
[ -s "$root/port" ] || { echo "render-tileset: the local server did not start" >&2; exit 1; }
port=$(cat "$root/port")

# Software WebGL; every address but the loopback (bypassed by default) goes to a dead proxy.
url="http://127.0.0.1:$port/index.html?tileset=tileset/$(basename "$tileset")&width=$width&height=$height&heading=${HEADING:-30}&pitch=${PITCH:--45}&range=${RANGE:-1}"
chromium --headless=new --no-sandbox --use-angle=swiftshader --enable-unsafe-swiftshader \
  --ignore-gpu-blocklist --hide-scrollbars --mute-audio --no-first-run --disable-extensions \
  --disable-background-networking --disable-component-update --disable-sync \
  --proxy-server='http://127.0.0.1:9' \
  --user-data-dir="$root/profile" --window-size="$width,$height" "$url" \
  >"$root/browser.log" 2>&1 &
browser=$!

# The page answers with shot.png or error.txt; give it up to TIMEOUT seconds (default 180).
deadline=$((SECONDS + ${TIMEOUT:-180}))
until [ -f "$root/site/shot.png" ] || [ -f "$root/site/error.txt" ]; do
  if ((SECONDS >= deadline)); then
    echo "render-tileset: the page gave no picture within ${TIMEOUT:-180} s" >&2
    exit 1
  fi
  kill -0 "$browser" 2>/dev/null || { echo "render-tileset: chromium stopped; see its log:" >&2; tail -5 "$root/browser.log" >&2; exit 1; }
  sleep 0.2
done
if [ -f "$root/site/error.txt" ]; then
  echo "render-tileset: the page failed: $(cat "$root/site/error.txt")" >&2
  exit 1
fi

picked=$(cat "$root/site/picked.json" 2>/dev/null || echo null)
echo "$picked"
mkdir -p "$(dirname "$out")"
pngquant --force --quality=70-95 --speed 1 --output "$out" "$root/site/shot.png" 2>/dev/null ||
  cp "$root/site/shot.png" "$out"
echo "render-tileset: wrote $out ($(stat -c %s "$out") bytes)"
if [ "$picked" = null ] || ! grep -q '"properties":{"' <<<"$picked"; then
  echo "render-tileset: CesiumJS picked no building with properties" >&2
  exit 1
fi
if grep -q '"missing":\["' <<<"$picked"; then
  echo "render-tileset: CesiumJS picked no building of some layer" >&2
  exit 1
fi
