#!/usr/bin/env bash
# Installs what building and testing Vantrel needs on Debian, skipping what is there.
set -euo pipefail

packages=(cmake g++ make pkg-config libshp-dev shapelib zlib1g-dev libisal-dev libgtest-dev libgmock-dev
          libbenchmark-dev qt6-base-dev qt6-translations-l10n qt6-l10n-tools libproj-dev binutils locales
          valgrind clang libxml2-utils libclang-rt-14-dev time help2man appstream lintian man-db dpkg-dev file python3-pyproj
          libglu1-mesa-dev nlohmann-json3-dev gdal-bin)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing ${missing[*]}; run as root or install them" >&2
    exit 1
  fi
  echo "install-deps: installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Locales the tests switch to: a comma-decimal locale and a double-byte code page.
need_locales=()
locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' || need_locales+=("de_DE.UTF-8 UTF-8")
locale -a 2>/dev/null | grep -qi '^ko_KR\.euckr$' || need_locales+=("ko_KR.EUC-KR EUC-KR")
locale -a 2>/dev/null | grep -qi "^zh_TW\.big5$" || need_locales+=("zh_TW.BIG5 BIG5")
if ((${#need_locales[@]})) && [ "$(id -u)" -eq 0 ]; then
  for l in "${need_locales[@]}"; do
    grep -qx "$l" /etc/locale.gen 2>/dev/null || echo "$l" >> /etc/locale.gen
  done
  locale-gen >/dev/null
fi
