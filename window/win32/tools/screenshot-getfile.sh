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
source scripts/wine-env.sh
zk_wine_setup "$build"
trap zk_stop_wine EXIT
zk_start_xvfb 1024x640x24
zk_prepare_prefix

# The program inherits the helper's output: a file, not a pipe, which would
# stay open as long as the program runs.
place=$(mktemp)
trap 'zk_stop_wine; rm -f "$place"' EXIT
"$wine" "$build/window/win32/tools/zk_show_getfile.exe" >"$place"
read -r x y w h < <(tr -d '\r' <"$place")
import -window root -crop "${w}x${h}+${x}+${y}" +repage "$picture"
echo "saved $picture"
