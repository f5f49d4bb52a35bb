#!/usr/bin/env bash
# Takes a screenshot of the dialog as a user sees it, in a real window under a window manager:
#   bash scripts/shoot-dialog.sh LOCALE OUT.png [VANTREL]
# The dialog (VANTREL, default build/app/dialog/vantrel) starts under LOCALE (C.UTF-8,
# de_DE.UTF-8, ko_KR.UTF-8, ...) on a virtual X display with openbox, and is filled by
# keyboard with the bundled sample as a .kmz target cut into tiles, placemarks named by NAME
# and coloured by HEIGHT; then the window with its frame is saved. Installs Xvfb, openbox,
# xdotool, ImageMagick and the Noto CJK fonts when missing, and generates the locale.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: bash scripts/shoot-dialog.sh LOCALE OUT.png [VANTREL]" >&2
  exit 2
fi
locale_name=$1
out=$(realpath -m "$2")
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/install-missing.sh
source "$here/scripts/install-missing.sh"
vantrel=$(realpath "${3:-$here/build/app/dialog/vantrel}")
[ -x "$vantrel" ] || { echo "shoot-dialog: $vantrel: not built (cmake --build build --target vantrel)" >&2; exit 1; }

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v openbox >/dev/null || need+=(openbox)
command -v xdotool >/dev/null || need+=(xdotool)
command -v xwininfo >/dev/null || need+=(x11-utils)
command -v import >/dev/null || need+=(imagemagick)
fc-list 2>/dev/null | grep -q "Noto Sans CJK" || need+=(fonts-noto-cjk)
install_missing shoot-dialog "${need[@]}"
case "$locale_name" in
  C|C.UTF-8|POSIX) ;;
  *)
    short=$(echo "$locale_name" | sed 's/\.UTF-8$/.utf8/I')
    if ! locale -a | grep -qix "$short"; then
      [ "$(id -u)" -eq 0 ] || { echo "shoot-dialog: the locale $locale_name is missing" >&2; exit 1; }
      grep -qx "$locale_name UTF-8" /etc/locale.gen 2>/dev/null || echo "$locale_name UTF-8" >> /etc/locale.gen
      locale-gen >/dev/null
    fi
    ;;
esac

# The sample under a short name, as the screenshot shows it.
work=$(mktemp -d)
maps=/tmp/vantrel-maps
[ -e "$maps" ] && { echo "shoot-dialog: $maps is in the way" >&2; exit 1; }
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work" "$maps"
}
trap cleanup EXIT
mkdir "$maps"
cp "$here"/examples/buildings.* "$maps"/

# A display of its own: the first free number from 90.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
export DISPLAY=":$display"
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

LC_ALL=$locale_name LANG=$locale_name LANGUAGE='' XDG_RUNTIME_DIR=$work "$vantrel" >/dev/null 2>&1 &
pids+=($!)
window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Vantrel$' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "shoot-dialog: the dialog did not come up" >&2; exit 1; }
sleep 1

# The keys of the labels in the language of the locale: German marks Tiles and Colour by
# with other letters.
tiles=t
colour_by=b
case "$locale_name" in de*) tiles=h; colour_by=c ;; esac
xdotool windowactivate --sync "$window"
sleep 0.3
xdotool key alt+s
xdotool type --delay 5 "$maps/buildings.shp"
sleep 0.3
xdotool key alt+f Down
xdotool key alt+k
xdotool type --delay 5 "$maps/buildings.kmz"
xdotool key "alt+$tiles"
xdotool key alt+n Down Down Down
xdotool key "alt+$colour_by" Down
xdotool key alt+s End
sleep 0.5

# The window with the frame openbox draws around it.
frame=$window
root=$(xwininfo -root | awk '/Window id/ {print $4}')
while :; do
  parent=$(xwininfo -children -id "$frame" | awk '/Parent window id/ {print $4}')
  [ "$parent" = "$root" ] && break
  frame=$parent
done
geometry=$(xwininfo -id "$frame" |
  awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2}
       END {print w "x" h "+" x "+" y}')
import -window root "$work/screen.png"
convert "$work/screen.png" -crop "$geometry" +repage "$out"
echo "shoot-dialog: $out"
