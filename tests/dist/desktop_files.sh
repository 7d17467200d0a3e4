#!/bin/sh
# SPDX-License-Identifier: MIT
# The desktop entry and the AppStream data pass their validators without an
# error or a warning, name each other and the icon, and the metainfo has a
# release for this version; the 256 px icon is the scalable one rendered
# (scripts forget to render it again after the drawing changes).
# usage: desktop_files.sh VERSION SOURCE_DIR
set -eu
version=$1
data=$2/data
. "$(dirname "$0")/../shell/script_support.sh"

id=io.github.velkora.Velkora
desktop=$data/$id.desktop
metainfo=$data/$id.metainfo.xml
svg=$data/icons/$id.svg
png=$data/icons/$id.png

# Silent on a good file; even its hints count (one is an entry that names no
# main category and lands in a catch-all menu).
desktop-file-validate "$desktop" > "$work/desktop" 2>&1 || fail "desktop-file-validate: $(cat "$work/desktop")"
[ ! -s "$work/desktop" ] || fail "desktop-file-validate: $(cat "$work/desktop")"

# E: errors, W: warnings; I: and P: (pedantic) notes are only advice.
appstreamcli validate --no-net "$metainfo" > "$work/appstream" 2>&1 || fail "appstreamcli: $(cat "$work/appstream")"
if grep -q '^ *[EW]:' "$work/appstream"; then fail "appstreamcli: $(cat "$work/appstream")"; fi

grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "the metainfo does not launch $id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"

size=$(python3 -c '
import struct, sys
head = open(sys.argv[1], "rb").read(24)
print("%dx%d" % struct.unpack(">II", head[16:24]) if head[:8] == b"\x89PNG\r\n\x1a\n" else "not a PNG")' "$png")
[ "$size" = 256x256 ] || fail "$png: $size, not 256x256"
rsvg-convert --width 256 --height 256 --output "$work/rendered.png" "$svg" || fail "rsvg-convert cannot render $svg"
# Pixels that differ by more than a tenth (a newer renderer's antialiasing
# stays below that); a changed drawing changes thousands.
differing=$(compare -metric AE -fuzz 10% "$work/rendered.png" "$png" null: 2>&1) || [ $? = 1 ] ||
    fail "compare: $differing"
[ "$differing" -le 64 ] || fail "$png differs from $svg rendered in $differing pixels: run data/icons/render.sh"
echo "desktop entry and metainfo validate; the icon is the scalable one rendered at 256 px"
