#!/usr/bin/env bash
# Runs some of the Windows window's tests on a desktop unlike the one that
# scripts/wine-ctest.sh gives the others (a private prefix with font links
# for the CJK captions, windows drawn by Wine, no window manager):
#   other-desktop.sh window-manager <build> <test program> <gtest filter>
#       under openbox on the run's display, the program's windows managed
#       by it (the prefix's AppDefaults key for that program's name);
#   other-desktop.sh plain-prefix <build> <test program> <gtest filter>
#       in a prefix made by `wineboot --init` alone (<build>/wineprefix-plain,
#       kept for later runs): none of the project's font links. The program
#       sees ZK_PLAIN_PREFIX=1.
# Needs the DISPLAY that wine-ctest.sh exports (ctest runs it there).
set -euo pipefail
mode=$1
build=$(cd "$2" && pwd)
program=$3
filter=$4
display=${DISPLAY:-}
source "$(dirname "$0")/../../../scripts/wine-env.sh"
zk_wine_setup "$build"
export DISPLAY=$display
[ -n "$DISPLAY" ] || { echo "no display (run through scripts/wine-ctest.sh)"; exit 1; }
status=0
case "$mode" in
  window-manager)
    command -v openbox >/dev/null || { echo "openbox is not installed (scripts/packages.sh)"; exit 1; }
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    trap 'kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true' EXIT
    sleep 1
    kill -0 "$wm" 2>/dev/null || { echo "openbox did not start"; exit 1; }
    "$wine" reg add "HKCU\\Software\\Wine\\AppDefaults\\$(basename "$program")\\X11 Driver" \
      /v Managed /d Y /f >/dev/null 2>&1
    "$wine" "$program" --gtest_filter="$filter" || status=$?
    ;;
  plain-prefix)
    export WINEPREFIX="$build/wineprefix-plain"
    trap '"$wineserver" -k 2>/dev/null || true' EXIT
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "-- making the plain Wine prefix $WINEPREFIX"
      mkdir -p "$WINEPREFIX"
      "$wine" wineboot --init </dev/null >/dev/null 2>&1 || true
      "$wineserver" -w
    fi
    # Windows drawn by Wine, as in the other tests; no font links.
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
    "$wine" wineboot </dev/null >/dev/null 2>&1 || true
    ZK_PLAIN_PREFIX=1 "$wine" "$program" --gtest_filter="$filter" || status=$?
    ;;
  *)
    echo "unknown mode $mode"
    exit 2
    ;;
esac
exit "$status"
