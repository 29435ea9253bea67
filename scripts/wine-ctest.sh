#!/usr/bin/env bash
# Runs the tests of a Windows cross build under Wine:
#   scripts/wine-ctest.sh <build folder> [ctest arguments...]
# The prefix is the build's own (<build folder>/wineprefix), made on first
# use; scrrun (the platform's scripting runtime) is disabled for every Wine
# process, so nothing can load it; one wineserver is kept running for the
# whole run (instead of one started and stopped around every test program)
# and stopped afterwards, also when the run fails. The window's tests need a
# display: an Xvfb of its own (a free display number, found by Xvfb
# -displayfd) runs for the whole run and is stopped with the server.
set -euo pipefail
build=$(cd "$1" && pwd)
shift
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
[ -x "$wine" ] || wine=$(command -v wine64)
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

export WINEPREFIX="$build/wineprefix"
export WINEDLLOVERRIDES="scrrun=d"
export WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY

xvfb_pid=
stop_server() {
  "$wineserver" -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap stop_server EXIT

# The display of the window's tests: 96 DPI (the tests measure twips at it),
# no window manager. Xvfb writes the number it chose to the descriptor.
if command -v Xvfb >/dev/null; then
  displayfd=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x800x24 -dpi 96 -nolisten tcp 3>"$displayfd" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$displayfd" ] && break
    sleep 0.1
  done
  display=$(head -n1 "$displayfd")
  rm -f "$displayfd"
  [ -n "$display" ] || { echo "-- Xvfb did not start"; exit 1; }
  export DISPLAY=":$display"
  echo "-- Xvfb on display $DISPLAY"
else
  echo "-- no Xvfb (package xvfb): the window's tests cannot run"
fi

mkdir -p "$WINEPREFIX"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "-- making the Wine prefix $WINEPREFIX"
  # The 32-bit half is not installed; Wine says so once, harmlessly. The
  # server of the set-up goes when everything it started has finished, so
  # the tests start in a prefix that is complete.
  "$wine" wineboot --init </dev/null >/dev/null 2>&1 || true
  "$wineserver" -w
fi
"$wineserver" -p 2>/dev/null || echo "-- a wineserver runs for this prefix already; it is used and stopped at the end"
# Without a window manager, Wine draws the windows' frames itself (a managed
# window would wait for a window manager at every hide, 2 s each), and the
# menus' CJK captions come from WenQuanYi Micro Hei (fonts-wqy-microhei)
# where Tahoma and MS Shell Dlg have none.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
for face in Tahoma 'MS Shell Dlg' 'MS Shell Dlg 2'; do
  "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "$face" \
    /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1 || true
done
# Starts Wine's own services (services.exe, winedevice.exe ...) here, away
# from ctest: started by the first test program, they would inherit its
# output pipe, and ctest would wait for them until the server stops.
"$wine" wineboot </dev/null >/dev/null 2>&1 || true

# Wine now and then fails to start a test program in a new prefix (about
# one run in 40: the program never starts, and its test fails without a line
# of its own output). Every start of a program is therefore tried up to
# three times:
# - the listing of each program's tests (ctest asks each program for them
#   when it first reads the tests, DISCOVERY_MODE PRE_TEST). A listing that
#   fails stops ctest before any test runs, without a summary, and is not
#   kept, so the next `ctest -N` asks that program again;
# - each test: one that fails is run again, up to three times in all
#   (--repeat until-pass:3). A fault of ours fails every time and still
#   fails the run.
for attempt in 1 2 3; do
  if listing=$(ctest --test-dir "$build" -N 2>&1); then
    break
  fi
  echo "-- listing the tests failed (attempt $attempt of 3):"
  grep -A3 "CMake Error" <<<"$listing" || tail -5 <<<"$listing"
  [ "$attempt" -lt 3 ] || exit 1
done
echo "-- $(sed -n 's/^Total Tests: //p' <<<"$listing") tests listed"
status=0
ctest --test-dir "$build" --repeat until-pass:3 "$@" || status=$?
exit "$status"
