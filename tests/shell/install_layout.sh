#!/bin/sh
# SPDX-License-Identifier: MIT
# An installed tree runs from wherever it is moved: the programs in bin/,
# their modules in the module folder beside them (lib/velkora), the sample
# game under share/, with the manual pages, the desktop files and the
# documents. The moved tree plays the sample game headless with its music
# heard and its movie shown.
# usage: install_layout.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
. "$(dirname "$0")/script_support.sh"

cmake --install "$build" --prefix "$work/prefix" > "$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"
for program in velkora velkarc velkalpha velkpack; do
    [ -x "$work/prefix/bin/$program" ] || fail "bin/$program is not installed"
done
# What a distribution ships beside them: the manual pages (which man finds
# under the prefix), the desktop entry, its icons and the AppStream data
# (which must agree with the entry as installed), the licence and the README.
id=io.github.velkora.Velkora
for file in share/man/man6/velkora.6 share/man/man1/velkarc.1 share/man/man1/velkalpha.1 share/man/man1/velkpack.1 \
    share/applications/$id.desktop share/metainfo/$id.metainfo.xml share/icons/hicolor/scalable/apps/$id.svg \
    share/icons/hicolor/256x256/apps/$id.png share/doc/velkora/LICENSE share/doc/velkora/README.md; do
    [ -f "$work/prefix/$file" ] || fail "$file is not installed"
done
for page in 6/velkora 1/velkarc 1/velkalpha 1/velkpack; do
    found=$(MANPATH="$work/prefix/share/man" man -w "${page%/*}" "${page#*/}" 2>&1) || fail "man does not find ${page#*/}: $found"
    [ "$found" = "$work/prefix/share/man/man${page%/*}/${page#*/}.${page%/*}" ] || fail "man finds ${page#*/} at $found"
done
appstreamcli validate-tree --no-net "$work/prefix" > "$work/tree" 2>&1 || fail "appstreamcli validate-tree: $(cat "$work/tree")"
if grep -q '^ *[EW]:' "$work/tree"; then fail "appstreamcli validate-tree: $(cat "$work/tree")"; fi
mv "$work/prefix" "$work/moved"
velkora=$work/moved/bin/velkora
demo=$(find "$work/moved/share" -type d -name demo | head -n 1)
[ -n "$demo" ] && [ -f "$demo/0.txt" ] || fail "the sample game is not installed"

plays_sample_game "$velkora" "$demo" "$source"
# Started with no game folder, the installed program plays the sample game,
# not its own bin/ folder; a program beside a game plays that game; one with
# neither says that it needs a game folder.
"$velkora" --headless --max-time 500 --trace "$work/trace-none" > /dev/null 2> "$work/stderr-none" || [ $? = 3 ] ||
    fail "with no game folder: exit status $?: $(cat "$work/stderr-none")"
grep -q "playing the sample game in $demo" "$work/stderr-none" || fail "no word of the sample game: $(cat "$work/stderr-none")"
grep -q "^0 bar" "$work/trace-none" || fail "the sample game did not start: $(cat "$work/trace-none")"
mkdir "$work/shipped"
cp "$work/moved/bin/velkora" "$work/shipped/"
printf '*define\r\ngame\r\n*start\r\nshipped@\r\nend\r\n' > "$work/shipped/0.TXT"
"$work/shipped/velkora" --headless --trace "$work/trace-shipped" --input /dev/null > /dev/null 2>&1 || true
grep -q "shipped" "$work/trace-shipped" || fail "the game beside the program was not played: $(cat "$work/trace-shipped")"
rm "$work/shipped/0.TXT"
status=0
"$work/shipped/velkora" --headless > /dev/null 2> "$work/stderr-alone" || status=$?
[ "$status" = 2 ] && grep -q "no game folder given" "$work/stderr-alone" ||
    fail "a program with no game: exit status $status: $(cat "$work/stderr-alone")"
# VELKORA_MODULE_DIR names another module folder.
mkdir "$work/modules"
modules=$(dirname "$(find "$work/moved" -name 'libvelkora_codecs.so' | head -n 1)")
mv "$modules"/libvelkora_*.so "$work/modules/"
VELKORA_MODULE_DIR="$work/modules" "$velkora" --headless --trace "$work/trace2" --audio-out "$work/out2.wav" \
    --max-time 3000 "$demo" > /dev/null 2> "$work/stderr2" || [ $? = 3 ] || fail "with VELKORA_MODULE_DIR: $(cat "$work/stderr2")"
if grep -q "cannot be decoded" "$work/stderr2"; then fail "VELKORA_MODULE_DIR was not used: $(cat "$work/stderr2")"; fi
echo "install layout: manual pages, desktop entry, icons and metainfo in place; moved, the sample game plays with music and movie; VELKORA_MODULE_DIR is used"
