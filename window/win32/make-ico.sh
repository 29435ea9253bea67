#!/usr/bin/env bash
# Packs PNG images into one Windows icon file (.ico with PNG entries, which
# the system reads since Windows Vista):
#   make-ico.sh <out.ico> <size>:<file.png> ...
# Sizes from 1 to 256 pixels; each image is square.
set -euo pipefail
out=$1
shift
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }
count=$#
offset=$((6 + 16 * count))
{
  le16 0; le16 1; le16 "$count"
  for entry in "$@"; do
    size=${entry%%:*}
    file=${entry#*:}
    bytes=$(stat -c %s "$file")
    dim=$size
    [ "$size" -lt 256 ] || dim=0
    printf "\\x$(printf %02x "$dim")\\x$(printf %02x "$dim")\\x00\\x00"
    le16 1; le16 32; le32 "$bytes"; le32 "$offset"
    offset=$((offset + bytes))
  done
  for entry in "$@"; do cat "${entry#*:}"; done
} >"$out.tmp"
mv "$out.tmp" "$out"
