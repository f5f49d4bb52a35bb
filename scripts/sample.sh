#!/usr/bin/env bash
# Installs what is missing, builds, and converts the bundled sample in examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target vantrel-cli >/dev/null
out="$PWD/build/buildings.kml"
build/app/vantrel-cli convert examples/buildings.shp "$out" --field HEIGHT
echo "The KML document went to $out"
