#!/usr/bin/env bash
# Photographs zelkarin.exe under Wine after the GetFile command, as
# docs/screenshot-getfile-windows.png: starts a virtual X display of its own,
# starts the program through tools/zk_show_getfile.exe (which runs GetFile
# with the default path, the first file of the program's folder, confirmed in
# the real input dialog) and saves the window.
#
#   window/win32/tools/screenshot-getfile.sh [build folder] [picture]
#
# Needs a Windows cross build (docs/windows.md), Xvfb, Wine, ImageMagick's
# import and fonts-wqy-microhei. Uses the build's Wine prefix, set up as
# scripts/wine-ctest.sh sets it up.
set -euo pipefail
cd "$(dirname "$0")/../../.."
build=$(cd "${1:-build-windows}" && pwd)
picture=${2:-docs/screenshot-getfile-windows.png}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
[ -x "$wine" ] || wine=$(command -v wine64)
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
export WINEPREFIX="$build/wineprefix" WINEDLLOVERRIDES="scrrun=d" WINEDEBUG=-all

displayfile=$(mktemp)
Xvfb -displayfd 4 -screen 0 1024x640x24 -dpi 96 -nolisten tcp 4>"$displayfile" 2>/dev/null &
xvfb=$!
trap '"$wineserver" -k 2>/dev/null; kill $xvfb 2>/dev/null; rm -f "$displayfile"' EXIT
for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$displayfile")"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot --init </dev/null >/dev/null 2>&1 || true
  "$wineserver" -w
fi
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
for face in Tahoma 'MS Shell Dlg' 'MS Shell Dlg 2'; do
  "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "$face" \
    /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1
done

# The program inherits the helper's output: a file, not a pipe, which would
# stay open as long as the program runs.
place=$(mktemp)
trap '"$wineserver" -k 2>/dev/null; kill $xvfb 2>/dev/null; rm -f "$displayfile" "$place"' EXIT
"$wine" "$build/window/win32/tools/zk_show_getfile.exe" >"$place"
read -r x y w h < <(tr -d '\r' <"$place")
import -window root -crop "${w}x${h}+${x}+${y}" +repage "$picture"
echo "saved $picture"
