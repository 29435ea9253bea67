#!/usr/bin/env bash
# Checks that every C++ source of the project is as clang-format (the
# project's .clang-format) writes it; lists each file that differs and fails.
#   scripts/check-format.sh         check
#   scripts/check-format.sh --fix   rewrite the files that differ
# The files are those git tracks (*.h, *.cpp); a tree without git gives them
# by find, outside the build folders.
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format}
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.h' '*.cpp')
else
  mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.h' -o -name '*.cpp' \) -print)
fi
if [ "${1:-}" = "--fix" ]; then
  "$format" -i --style=file "${files[@]}"
  exit 0
fi
differ=()
for f in "${files[@]}"; do
  "$format" --style=file "$f" | cmp -s - "$f" || differ+=("$f")
done
if [ "${#differ[@]}" -gt 0 ]; then
  echo "not formatted as .clang-format says (scripts/check-format.sh --fix rewrites them):"
  printf '  %s\n' "${differ[@]}"
  exit 1
fi
echo "every one of ${#files[@]} sources is formatted"
