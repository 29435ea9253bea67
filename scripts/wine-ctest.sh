#!/usr/bin/env bash
# Runs the tests of a Windows cross build under Wine:
#   scripts/wine-ctest.sh <build folder> [ctest arguments...]
# The prefix is the build's own (<build folder>/wineprefix), made on first
# use; scrrun (the platform's scripting runtime) is disabled for every Wine
# process, so nothing can load it; one wineserver is kept running for the
# whole run (instead of one started and stopped around every test program)
# and stopped afterwards, also when the run fails.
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
# Wine asks for no display: nothing of ours opens a window.
unset DISPLAY WAYLAND_DISPLAY

stop_server() { "$wineserver" -k 2>/dev/null || true; }
trap stop_server EXIT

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
