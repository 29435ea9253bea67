#!/usr/bin/env bash
# Builds the program and starts it (installs what is missing first).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
scripts/deps.sh "${BUILD_PACKAGES[@]}" "${QT_PACKAGES[@]}" "${RUN_PACKAGES[@]}"
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DZK_BUILD_TESTS=OFF \
  -DZK_BUILD_BENCH=OFF >/dev/null
cmake --build build-run -j "$(nproc)" --target zelkarin
exec build-run/window/zelkarin "$@"
