#!/usr/bin/env bash
# The ABI of the shared libraries against the baseline kept in abi/:
#   scripts/abi.sh check    fails when abidiff reports any change
#   scripts/abi.sh renew    rewrites abi/ from the libraries as they are
# Both build the shared preset (build-shared/, configured by its preset when
# it has no cache yet), install it into build-shared/abi/prefix and write,
# with abidw, into build-shared/abi/current/:
#   libzk_<name>.abi  what each installed library exports: its functions and
#                     variables with their types;
#   interface.abi     the types of the installed headers in full, from
#                     abi/interface.cpp compiled against the installation
#                     (GCC names every instance of the alias template
#                     platform::Ref plainly "Ref", and abidw takes them for
#                     one type, so the libraries' own debug information
#                     shows the classes behind a Ref wrongly or not at all;
#                     clang names each instance with its argument, and the
#                     layout of a type is the same from either compiler).
# Only what the installed headers define is described in full
# (--headers-dir), what abi/zelkarin.abignore names is left out, and nothing
# of the machine's paths or the headers' line numbers is written, so the
# same sources give the same files wherever they are built. `check` then
# compares each file with abidiff (a library added or gone is a change too);
# `renew` copies them into abi/, to be committed with the change that made
# them differ. Both fail when abi/interface.cpp misses a type or a header of
# the installation.
#
# The baseline is of x86_64 builds with Debian 12's compilers (the ones that
# test.sh uses); on another architecture `check` says so and compares
# nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
mode=${1:-}
case "$mode" in check | renew) ;; *) echo "usage: scripts/abi.sh check|renew" >&2; exit 64 ;; esac

baseline=$src/abi
suppressions=$baseline/zelkarin.abignore
build=$src/build-shared
work=$build/abi

if [ "$(uname -m)" != x86_64 ]; then
  echo "abi.sh: the baseline in abi/ is of x86_64 builds, this machine is $(uname -m): nothing compared" >&2
  [ "$mode" = check ] && exit 0
  exit 1
fi

source scripts/packages.sh
scripts/deps.sh "${ABI_PACKAGES[@]}"

jobs=${ZK_JOBS:-$(nproc)}
[ -f "$build/CMakeCache.txt" ] || cmake --preset shared >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
rm -rf "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
mkdir -p "$work/current"

shopt -s nullglob
prefix=$work/prefix
headers=$prefix/include/zelkarin
describe() {  # <binary> <output>
  abidw --headers-dir "$headers" --drop-private-types --exported-interfaces-only \
    --suppressions "$suppressions" --no-corpus-path --no-comp-dir-path --no-show-locs \
    --type-id-style hash --out-file "$2" "$1"
  # The translation units' names, relative to the source tree.
  sed -i "s|path='$src/|path='|g" "$2"
}
libraries=("$prefix"/lib/libzk_*.so.*.*.*)
[ ${#libraries[@]} -gt 0 ] || { echo "abi.sh: no shared library in $prefix/lib" >&2; exit 1; }
for lib in "${libraries[@]}"; do
  describe "$lib" "$work/current/$(basename "$lib" | sed 's/\.so\..*//').abi"
done

# The types of the installed headers: interface.cpp must include every
# header and name every type that a header defines at its top level.
missing=0
while IFS= read -r header; do
  rel=${header#"$headers/"}
  case "$rel" in zk_*_export.h | */zk_*_export.h) continue ;; esac
  grep -qF "#include <zelkarin/$rel>" "$baseline/interface.cpp" || {
    echo "abi.sh: abi/interface.cpp does not include <zelkarin/$rel>" >&2
    missing=1
  }
  while IFS= read -r type; do
    grep -qE "(^|[^A-Za-z0-9_])$type\b" <(sed 's://.*::' "$baseline/interface.cpp" | sed -n '/zk_interface(/,$p') || {
      echo "abi.sh: abi/interface.cpp does not name $type (zelkarin/$rel)" >&2
      missing=1
    }
  done < <(sed -nE 's/^(template <[^>]*> *)?(class|struct|union|enum( class| struct)?) +(ZK_[A-Z_]+_EXPORT +)?([A-Za-z_][A-Za-z_0-9]*)[^;]*$/\5/p' "$header")
done < <(find "$headers" -name '*.h' | sort)
[ "$missing" -eq 0 ] || {
  echo "abi.sh: add them to abi/interface.cpp (a pointer parameter of zk_interface each)" >&2
  exit 1
}
clang++ -std=c++20 -shared -fPIC -g -O0 -fstandalone-debug -w -I "$prefix/include/zelkarin" -I "$prefix/include" \
  "$baseline/interface.cpp" -o "$work/interface.so"
describe "$work/interface.so" "$work/current/interface.abi"

if [ "$mode" = renew ]; then
  rm -f "$baseline"/*.abi
  cp "$work"/current/*.abi "$baseline/"
  echo "abi.sh: abi/ renewed: $(cd "$work/current" && ls | tr '\n' ' ')"
  git -C "$src" status --short -- abi/
  exit 0
fi

renew_hint() {
  echo "If the change is meant, renew the baseline in the same change:" >&2
  echo "  scripts/abi.sh renew && git add abi/" >&2
  echo "(a change that removes or alters what users built against also needs a new major version)" >&2
}
failed=0
for current in "$work"/current/*.abi; do
  name=$(basename "$current" .abi)
  if [ ! -f "$baseline/$name.abi" ]; then
    echo "-- $name: not in the baseline (a new library)" >&2
    failed=1
    continue
  fi
  status=0
  report=$(abidiff --suppressions "$suppressions" \
    "$baseline/$name.abi" "$current" 2>&1) || status=$?
  if [ "$status" -eq 0 ]; then
    echo "-- $name: no change"
  else
    echo "-- $name: abidiff reports a change (status $status):" >&2
    echo "$report" >&2
    failed=1
  fi
done
for kept in "$baseline"/*.abi; do
  name=$(basename "$kept" .abi)
  [ -f "$work/current/$name.abi" ] || { echo "-- $name: in the baseline, no longer built" >&2; failed=1; }
done
if [ "$failed" -ne 0 ]; then
  echo "abi.sh: the libraries' ABI differs from the baseline in abi/." >&2
  renew_hint
  exit 1
fi
echo "abi.sh: the libraries' ABI is the baseline's"
