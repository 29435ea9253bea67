#!/usr/bin/env bash
# Runs P8 on the Windows window under Wine, on an Xvfb of its own:
#   bench/win32/run.sh [build folder]     (default build-windows)
# The build is a Windows cross build with the tests (docs/windows.md); the
# prefix is the build's own, as scripts/wine-ctest.sh sets it up.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build-windows}" && pwd)
source scripts/wine-env.sh
zk_wine_setup "$build"
trap zk_stop_wine EXIT
zk_start_xvfb 1280x800x24
zk_prepare_prefix
"$wine" "$build/bench/win32/zk_bench_window_win32.exe" | tr -d '\r'
