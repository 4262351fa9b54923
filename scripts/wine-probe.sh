#!/usr/bin/env bash
# make wine-probe: builds the host's Win32 layer with its probe (tests/host/win32_probe) and the
# program's resource script with mingw-w64, and runs it under Wine on a virtual X server: on a
# landscape screen at 96 and 144 DPI and on a portrait one, with the title bar's theme value dark,
# light, missing and of the wrong type, and with awkward arguments. Not part of CI; without Wine
# (Debian: apt-get install wine64) or Xvfb it says so and stops.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${BUILD_DIR:-$root/build}" && pwd)
out=$build/wine-probe
generated=$build/generated

wine=$(command -v wine64 || command -v wine || true)
[ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
if [ -z "$wine" ]; then
  echo "wine-probe: Wine is not installed (apt-get install wine64); nothing was run"
  exit 0
fi
if ! command -v Xvfb >/dev/null; then
  echo "wine-probe: Xvfb is not installed; nothing was run"
  exit 0
fi
if [ ! -f "$generated/app_version.h" ]; then
  echo "wine-probe: configure the build first (make configure): $generated/app_version.h is missing" >&2
  exit 1
fi

mkdir -p "$out"
compiler=x86_64-w64-mingw32-g++
x86_64-w64-mingw32-windres -I "$generated" -I "$root/host/win32" "$root/host/win32/tessivo_desk2.rc" \
  -O coff -o "$out/resources.o"
$compiler -std=c++20 -O1 -Wall -Wextra -Wno-unused-parameter -Werror -mconsole \
  -I "$root/host" -I "$generated" \
  "$root/tests/host/win32_probe/win32_probe.cpp" \
  "$root/host/win32/win32_process.cpp" "$root/host/win32/win32_window.cpp" \
  "$root/host/entrypoint_arguments.cpp" "$root/host/window_placement.cpp" \
  "$out/resources.o" -static -static-libgcc -static-libstdc++ \
  -lole32 -lshell32 -ldwmapi -ladvapi32 -luser32 -lgdi32 -lversion -o "$out/win32_probe.exe"

export WINEPREFIX=$out/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8 LC_ALL=C.UTF-8
wineserver=$(dirname "$wine")/wineserver
command -v "$wineserver" >/dev/null || wineserver=wineserver
xvfb=""
# A fresh X server of `size`; Wine's processes on the previous one end first.
server() {
  "$wineserver" -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null || true
  exec 3< <(Xvfb -displayfd 1 -screen 0 "$1" -nolisten tcp 2>/dev/null)
  xvfb=$!
  read -r number <&3
  export DISPLAY=:$number
}
finish() {
  "$wineserver" -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
}
trap finish EXIT

reg() { "$wine" reg "$@" >/dev/null 2>&1; }
personalize='HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize'

server 1280x800x24
"$wine" wineboot -i >/dev/null 2>&1 || true

words=$out/arguments.txt
printf '%s\n' 'one' '' 'two words' 'tab	inside' 'a"quote' 'back\slash\' 'Кёрлинг' '🥌 stone' > "$words"
mapfile -t arguments < "$words"

failed=0
probe() {
  echo "== $1"
  "$wineserver" -k 2>/dev/null || true
  if BRUMORA_PROBE_ARGUMENTS="Z:$words" BRUMORA_PROBE_LIGHT_THEME=$2 \
       "$wine" "$out/win32_probe.exe" "${arguments[@]}"; then :; else failed=$((failed + 1)); fi
}
dpi() { reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f; }

dpi 96
reg add "$personalize" /v AppsUseLightTheme /t REG_DWORD /d 0 /f
probe "1280 x 800 at 96 DPI, dark theme" 0
dpi 144
reg add "$personalize" /v AppsUseLightTheme /t REG_DWORD /d 1 /f
probe "1280 x 800 at 144 DPI, light theme" 1
reg delete "$personalize" /v AppsUseLightTheme /f
probe "1280 x 800 at 144 DPI, no theme value" none
reg add "$personalize" /v AppsUseLightTheme /t REG_SZ /d 0 /f
probe "1280 x 800 at 144 DPI, theme value as text" none
dpi 96
server 800x1280x24
probe "800 x 1280 (portrait) at 96 DPI" none

echo "wine-probe: $failed run(s) failed"
[ "$failed" -eq 0 ]
