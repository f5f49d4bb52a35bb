# shellcheck shell=bash
# The part render-globe.sh and render-tileset.sh share, sourced by both: CesiumJS (pinned in
# docs/globe/package-lock.json) in headless Chromium with software WebGL, the page
# (docs/globe/index.html and scene.js, and the view the caller adds) served from 127.0.0.1,
# no imagery, no terrain and no ion. The caller sets `name` (for its messages) first.
# Environment: WIDTH, HEIGHT (pixels, default 1280x800), HEADING, PITCH (degrees, default 30
# and -45), RANGE (distance as a multiple of the fitted view's, default 1), TIMEOUT (seconds
# the page may take, default 180).
: "${name:?set name before sourcing globe-page.sh}"

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/install-missing.sh
source "$here/scripts/install-missing.sh"
page="$here/docs/globe"
width=${WIDTH:-1280}
height=${HEIGHT:-800}

# Chromium and an optimiser for the PNG, from Debian; CesiumJS into a cache outside the
# repository, exactly as the lock file pins it. Then the site the server shows: the page and
# Cesium's own build and assets, in a temporary folder ($root/site) removed on exit.
globe_page_prepare() {
  local need=()
  command -v chromium >/dev/null || need+=(chromium)
  command -v pngquant >/dev/null || need+=(pngquant)
  command -v node >/dev/null || need+=(nodejs)
  command -v npm >/dev/null || need+=(npm)
  install_missing "$name" "${need[@]}"

  cache="${XDG_CACHE_HOME:-$HOME/.cache}/vantrel-globe"
  mkdir -p "$cache"
  if ! cmp -s "$page/package-lock.json" "$cache/package-lock.json" ||
     [ ! -f "$cache/node_modules/cesium/Build/Cesium/Cesium.js" ]; then
    cp "$page/package.json" "$page/package-lock.json" "$cache/"
    (cd "$cache" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >/dev/null)
  fi

  root=$(mktemp -d)
  server=""
  browser=""
  trap globe_page_cleanup EXIT
  mkdir "$root/site"
  cp "$page/index.html" "$page/scene.js" "$root/site/"
  ln -s "$cache/node_modules/cesium/Build/Cesium" "$root/site/cesium"
}

globe_page_cleanup() {
  [ -z "$browser" ] || kill "$browser" 2>/dev/null || true
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  [ -z "$browser" ] || wait "$browser" 2>/dev/null || true
  # Chromium's helpers may still write into the profile for a moment after it has stopped.
  for _ in $(seq 50); do rm -rf "$root" 2>/dev/null && break; sleep 0.1; done
}

# Serves the site and opens the page with the query given (the view and what it shows; the
# size and the camera are added), in software WebGL; every address but the loopback (bypassed
# by default) goes to a dead proxy. Waits for the page's shot.png or error.txt.
globe_page_shoot() {
  python3 "$page/serve.py" "$root/site" "$root/port" &
  server=$!
  for _ in $(seq 100); do [ -s "$root/port" ] && break; sleep 0.1; done
  [ -s "$root/port" ] || { echo "$name: the local server did not start" >&2; exit 1; }
  local port url
  port=$(cat "$root/port")
  url="http://127.0.0.1:$port/index.html?$1&width=$width&height=$height&heading=${HEADING:-30}&pitch=${PITCH:--45}&range=${RANGE:-1}"
  chromium --headless=new --no-sandbox --use-angle=swiftshader --enable-unsafe-swiftshader \
    --ignore-gpu-blocklist --hide-scrollbars --mute-audio --no-first-run --disable-extensions \
    --disable-background-networking --disable-component-update --disable-sync \
    --proxy-server='http://127.0.0.1:9' \
    --user-data-dir="$root/profile" --window-size="$width,$height" "$url" \
    >"$root/browser.log" 2>&1 &
  browser=$!

  local deadline=$((SECONDS + ${TIMEOUT:-180}))
  until [ -f "$root/site/shot.png" ] || [ -f "$root/site/error.txt" ]; do
    if ((SECONDS >= deadline)); then
      echo "$name: the page gave no picture within ${TIMEOUT:-180} s" >&2
      exit 1
    fi
    kill -0 "$browser" 2>/dev/null || { echo "$name: chromium stopped; see its log:" >&2; tail -5 "$root/browser.log" >&2; exit 1; }
    sleep 0.2
  done
  if [ -f "$root/site/error.txt" ]; then
    echo "$name: the page failed: $(cat "$root/site/error.txt")" >&2
    exit 1
  fi
}

# The page's picture, optimised, at the path given.
globe_page_png() {
  mkdir -p "$(dirname "$1")"
  pngquant --force --quality=70-95 --speed 1 --output "$1" "$root/site/shot.png" 2>/dev/null ||
    cp "$root/site/shot.png" "$1"
  echo "$name: wrote $1 ($(stat -c %s "$1") bytes)"
}
