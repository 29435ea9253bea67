#!/usr/bin/env bash
# Runs P8 on the Windows window under Wine, on an Xvfb of its own:
#   bench/win32/run.sh [build folder]     (default build-windows)
# The build is a Windows cross build with the tests (docs/windows.md); the
# prefix is the build's own, as scripts/wine-ctest.sh sets it up.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build-windows}" && pwd)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
[ -x "$wine" ] || wine=$(command -v wine64)
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
export WINEPREFIX="$build/wineprefix" WINEDLLOVERRIDES="scrrun=d" WINEDEBUG=-all
displayfile=$(mktemp)
Xvfb -displayfd 4 -screen 0 1280x800x24 -dpi 96 -nolisten tcp 4>"$displayfile" 2>/dev/null &
xvfb=$!
trap '"$wineserver" -k 2>/dev/null; kill $xvfb 2>/dev/null; rm -f "$displayfile"' EXIT
for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$displayfile")"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot --init </dev/null >/dev/null 2>&1 || true
  "$wineserver" -w
fi
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
"$wine" "$build/bench/win32/zk_bench_window_win32.exe" | tr -d '\r'
