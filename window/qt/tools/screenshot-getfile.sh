#!/usr/bin/env bash
# Photographs the window after the GetFile command, as docs/screenshot-getfile.png:
# starts the program on a virtual X display of its own, opens the
# pFileSystemObject menu with the keyboard, chooses GetFile, accepts the
# default path (the first file of the program's folder) and saves the window.
#
#   window/qt/tools/screenshot-getfile.sh [program] [picture]
#
# Needs Xvfb, xdotool and ImageMagick's import (apt-get install xvfb xdotool
# imagemagick) and fonts-wqy-microhei for the Chinese captions.
set -euo pipefail
cd "$(dirname "$0")/../../.."
program=${1:-build-run/window/zelkarin}
picture=${2:-docs/screenshot-getfile.png}

displayfile=$(mktemp)
Xvfb -displayfd 4 -screen 0 1024x640x24 -dpi 96 4>"$displayfile" 2>/dev/null &
xvfb=$!
app=
trap 'kill $app $xvfb 2>/dev/null; rm -f "$displayfile"' EXIT
for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$displayfile")"

"$program" &
app=$!
win=
for _ in $(seq 100); do
  win=$(xdotool search --name '^Zelkarin$' 2>/dev/null | head -n 1) && [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "the window did not come up" >&2; exit 1; }
xdotool windowfocus "$win"
sleep 0.5
# Alt puts the focus on the menu bar; Right goes to pFileSystemObject, Down
# opens it on GetFile, Return chooses it; the second Return accepts the path.
xdotool key alt Right Down Return
sleep 1
xdotool key Return
sleep 1
import -window "$win" "$picture"
echo "saved $picture"
