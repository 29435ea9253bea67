#!/usr/bin/env bash
# Makes the Windows installer from packaging/windows/zelkarin.wxs:
#   scripts/make-msi.sh <zelkarin.exe> <version> <output.msi> [<web host>]
# The program is taken as given (scripts/package.sh passes a stripped copy),
# README.cmd from window/, LICENSE.txt from the source's LICENSE. Each run gives the package a new ProductCode; the
# UpgradeCode is fixed in the source.
set -euo pipefail
program=$(realpath "$1")
version=$2
output=$(realpath -m "$3")
web_host=${4:-}
src=$(realpath "$(dirname "$0")/..")

# wixl takes the files by names relative to its working folder.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$program" "$stage/zelkarin.exe"
cp "$src/window/README.cmd" "$stage/README.cmd"
cp "$src/LICENSE" "$stage/LICENSE.txt"
defines=(-D "Version=$version" -D Program=zelkarin.exe -D Readme=README.cmd -D Licence=LICENSE.txt)
[ -z "$web_host" ] || defines+=(-D "WebHost=$web_host")
(cd "$stage" && wixl -a x64 "${defines[@]}" -o "$stage/out.msi" "$src/packaging/windows/zelkarin.wxs")

# wixl leaves out IncludeMaximum (512) of an UpgradeVersion: without it a
# package of the same version would be installed beside the one there
# instead of replacing it. The flag is set in the Upgrade table afterwards.
msiinfo export "$stage/out.msi" Upgrade >"$stage/Upgrade.idt"
awk -F'\t' -v OFS='\t' '$7 ~ /^ZK_OLDER_FOUND/ && int($5 / 512) % 2 == 0 { $5 += 512 } { print }' \
  "$stage/Upgrade.idt" >"$stage/Upgrade.new" && mv "$stage/Upgrade.new" "$stage/Upgrade.idt"
msibuild "$stage/out.msi" -i "$stage/Upgrade.idt"
msiinfo export "$stage/out.msi" Upgrade | grep -q $'\t768\t\tZK_OLDER_FOUND' || {
  echo "make-msi.sh: the Upgrade table did not take IncludeMaximum" >&2
  exit 1
}
mv "$stage/out.msi" "$output"
