#!/bin/sh
# SPDX-License-Identifier: MIT
# Two read-only games whose folders share a name (both "game") keep their
# saves apart: each has a player folder of its own, and the second never
# overwrites the first's slot or global variables. A folder of the older
# form (the name alone) goes to the first game that can claim it, once.
# Root writes anywhere, so as root the games run as the user nobody.
# usage: read_only_games.sh VELKORA
set -eu
velkora=$1
. "$(dirname "$0")/script_support.sh"
chmod 755 "$work"

# Each game stores a number of its own in a global variable and in slot 1.
for which in first second; do
    mkdir -p "$work/$which/game"
    number=1111
    [ "$which" = second ] && number=2222
    printf '*define\r\nglobalon\r\ngame\r\n*start\r\nmov %%200,%s\r\nmov %%10,%s\r\nsavegame 1\r\nend\r\n' \
        "$number" "$number" > "$work/$which/game/0.txt"
    chmod -R a-w "$work/$which"
done
mkdir -p "$work/home/.local/share/velkora/game"
echo "an earlier slot" > "$work/home/.local/share/velkora/game/save1.dat"
[ -n "$as_player" ] && chown -R 65534:65534 "$work/home"

play() {
    env HOME="$work/home" XDG_DATA_HOME= XDG_RUNTIME_DIR= XDG_CACHE_HOME= \
        $as_player "$velkora" --headless --trace "$work/home/trace-$1" "$work/$1/game" 2> "$work/stderr-$1" ||
        fail "the $1 game: exit status $?: $(cat "$work/stderr-$1")"
}
data=$work/home/.local/share/velkora

play first
grep -q "playerfolder game-[0-9a-f]* took over game" "$work/home/trace-first" ||
    fail "the first game did not take over the older folder: $(cat "$work/home/trace-first")"
[ ! -e "$data/game" ] || fail "the older folder is still there"
first=$(ls -d "$data"/game-*)
[ -f "$first/gloval.sav" ] && [ -f "$first/save1.dat" ] || fail "the first game saved nothing in $first"
cp "$first/gloval.sav" "$work/first-globals"
cp "$first/save1.dat" "$work/first-slot"

play second
if grep -q playerfolder "$work/home/trace-second"; then fail "the second game claimed a folder: $(cat "$work/home/trace-second")"; fi
[ "$(ls -d "$data"/game-* | wc -l)" = 2 ] || fail "not two player folders: $(ls "$data")"
second=$(ls -d "$data"/game-* | grep -v "^$first\$")
[ -f "$second/save1.dat" ] || fail "the second game saved nothing in $second"
cmp -s "$first/gloval.sav" "$work/first-globals" || fail "the second game overwrote the first's gloval.sav"
cmp -s "$first/save1.dat" "$work/first-slot" || fail "the second game overwrote the first's save1.dat"
if cmp -s "$first/save1.dat" "$second/save1.dat"; then fail "the two games' slots are the same"; fi

# A second start of the first game finds its folder again.
play first
[ "$(ls -d "$data"/game-* | wc -l)" = 2 ] || fail "a new folder on the second start: $(ls "$data")"
echo "read-only games: two games called game keep their own saves"
