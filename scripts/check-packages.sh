#!/usr/bin/env bash
# Checks the Debian packages in dist/ (scripts/package.sh makes them) as a
# user gets them, without installing anything into the machine:
#   1. lintian: no error (the warnings are listed in docs/packaging.md);
#      each package carries the licence as /usr/share/doc/<package>/copyright;
#   2. zelkarin, unpacked into a scratch root (dpkg-deb -x): the desktop
#      entry passes desktop-file-validate, the metainfo appstreamcli
#      validate; the program, started through the root's usr/bin/zelkarin
#      link on Qt's offscreen platform, runs from usr/lib/zelkarin beside
#      its README.cmd and ends with status 0 on SIGTERM;
#   3. libzelkarin-dev, unpacked into a scratch root: the API reference is
#      there, and examples/consumer builds and runs against the unpacked
#      tree (scripts/check-consumer.sh), which shows that the CMake package
#      and zelkarin.pc are relocatable.
set -euo pipefail
cd "$(dirname "$0")/.."
scratch="$PWD/build-deb/check"
program_deb=$(ls dist/zelkarin_*.deb)
dev_deb=$(ls dist/libzelkarin-dev_*.deb)

echo "-- lintian"
lintian --fail-on error --display-info "$program_deb" "$dev_deb" || {
  echo "lintian found errors" >&2
  exit 1
}

echo "-- the licence in each package"
for deb in "$program_deb" "$dev_deb"; do
  package=$(dpkg-deb -f "$deb" Package)
  dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/share/doc/$package/copyright" |
    cmp -s - packaging/debian/copyright || {
    echo "$package does not carry packaging/debian/copyright as /usr/share/doc/$package/copyright" >&2
    exit 1
  }
done

echo "-- zelkarin unpacked"
root="$scratch/program-root"
rm -rf "$root"
mkdir -p "$root"
dpkg-deb -x "$program_deb" "$root"
desktop-file-validate "$root"/usr/share/applications/*.desktop
appstreamcli validate --no-net --strict "$root"/usr/share/metainfo/*.metainfo.xml
[ "$(readlink "$root/usr/bin/zelkarin")" = "../lib/zelkarin/zelkarin" ]
[ -f "$root/usr/lib/zelkarin/README.cmd" ]

# Handled signals of a process, as a hexadecimal mask.
catches_sigterm() {
  local mask
  mask=$(sed -n 's/^SigCgt:\s*//p' "/proc/$1/status" 2>/dev/null) || return 1
  [ -n "$mask" ] && (((0x$mask >> 14) & 1))  # SIGTERM is 15
}
QT_QPA_PLATFORM=offscreen "$root/usr/bin/zelkarin" &
pid=$!
for _ in $(seq 200); do
  catches_sigterm "$pid" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
catches_sigterm "$pid" || {
  echo "the program did not come up" >&2
  kill -KILL "$pid" 2>/dev/null || true
  exit 1
}
exe=$(readlink "/proc/$pid/exe")
[ "$exe" = "$(realpath "$root/usr/lib/zelkarin/zelkarin")" ] || {
  echo "the program runs from $exe" >&2
  kill -KILL "$pid"
  exit 1
}
kill -TERM "$pid"
status=0
timeout 10 tail --pid="$pid" -f /dev/null || { echo "the program did not end" >&2; exit 1; }
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "the program ended with status $status" >&2; exit 1; }
echo "   came up from $exe and ended with status 0 on SIGTERM"

echo "-- libzelkarin-dev unpacked"
devroot="$scratch/dev-root"
rm -rf "$devroot"
mkdir -p "$devroot"
dpkg-deb -x "$dev_deb" "$devroot"
[ -f "$devroot/usr/share/doc/libzelkarin-dev/html/index.html" ] || {
  echo "the API reference is missing" >&2
  exit 1
}
scripts/check-consumer.sh "$devroot/usr" "$scratch/consumer"

echo "-- package sizes (file, installed)"
for deb in "$program_deb" "$dev_deb"; do
  printf '   %-40s %6s KiB  %6s KiB\n' "$(basename "$deb")" "$(($(stat -c %s "$deb") / 1024))" \
    "$(dpkg-deb -f "$deb" Installed-Size)"
done
