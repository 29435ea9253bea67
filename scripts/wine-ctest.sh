#!/usr/bin/env bash
# Runs the tests of a Windows cross build under Wine:
#   scripts/wine-ctest.sh <build folder> [ctest arguments...]
# With --preset windows among the arguments (test.sh) the tests run by that
# test preset of CMakePresets.json (its build folder, jobs, timeout and
# output), from the source root.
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
source "$(dirname "$0")/wine-env.sh"
zk_wine_setup "$build"
trap zk_stop_wine EXIT

# The display of the window's tests.
if command -v Xvfb >/dev/null; then
  zk_start_xvfb 1280x800x24 || { echo "-- Xvfb did not start"; exit 1; }
  echo "-- Xvfb on display $DISPLAY"
else
  echo "-- no Xvfb (package xvfb): the window's tests cannot run"
fi
zk_prepare_prefix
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
where=(--test-dir "$build")
for arg in "$@"; do
  case "$arg" in --preset | --preset=*) where=() ;; esac
done
ctest "${where[@]}" --repeat until-pass:3 "$@" || status=$?
exit "$status"
