#!/usr/bin/env bash
# Runs the Windows benchmarks under Wine in the build's own prefix, as
# scripts/wine-ctest.sh sets it up:
#   bench/win32/run.sh [build folder] [chain|trees|open|window|all]   (default build-windows all)
# chain: P3 on the Windows component (the chain over levels that are
# present against CreateDirectoryW); trees: DeleteFolder and CopyFolder
# against a plain remover and copier; open: OpenTextFile of a file 8 folder
# levels down, for reading and for appending, against CreateFileW; window:
# P8 on the Windows window, on an Xvfb of its own. The build is a Windows
# cross build with the tests (docs/windows.md).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build-windows}" && pwd)
which=${2:-all}
source scripts/wine-env.sh
zk_wine_setup "$build"
trap zk_stop_wine EXIT
if [ "$which" = all ] || [ "$which" = window ]; then
  zk_start_xvfb 1280x800x24
fi
zk_prepare_prefix
if [ "$which" = all ] || [ "$which" = chain ]; then
  "$wine" "$build/bench/win32/zk_bench_chain_win32.exe" | tr -d '\r'
fi
if [ "$which" = all ] || [ "$which" = trees ]; then
  "$wine" "$build/bench/win32/zk_bench_trees_win32.exe" | tr -d '\r'
fi
if [ "$which" = all ] || [ "$which" = open ]; then
  "$wine" "$build/bench/win32/zk_bench_open_win32.exe" | tr -d '\r'
fi
if [ "$which" = all ] || [ "$which" = window ]; then
  "$wine" "$build/bench/win32/zk_bench_window_win32.exe" | tr -d '\r'
fi
