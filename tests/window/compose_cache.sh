#!/bin/sh
# SPDX-License-Identifier: MIT
# A window keeps the keyboard's compose table compiled from one start to the
# next: libX11 finds it in the engine's private cache folder unless the
# player chose a place (XCOMPOSECACHE, or ~/.compose-cache). libX11 keeps no
# compiled table for root, so as root the game runs as the user nobody.
# usage: compose_cache.sh VELKORA   (on a display: with_xvfb.sh runs it)
set -eu
velkora=$1
. "$(dirname "$0")/../shell/script_support.sh"
chmod 755 "$work"
mkdir "$work/game"
printf '*define\r\ngame\r\n*start\r\nwait 100\r\nend\r\n' > "$work/game/0.txt"

# One start in a fresh home; the rest of the arguments are the environment.
start() {
    rm -rf "$work/home"
    mkdir -p "$work/home/.cache"
    if [ "${1:-}" = own-folder ]; then mkdir "$work/home/.compose-cache"; shift; fi
    [ -n "$as_player" ] && chown -R 65534:65534 "$work/home" "$work/game"
    env -u XCOMPOSECACHE HOME="$work/home" XDG_CACHE_HOME= XDG_DATA_HOME= XDG_RUNTIME_DIR= LANG=C.UTF-8 "$@" \
        $as_player "$velkora" --max-time 5000 "$work/game" > "$work/stdout" 2> "$work/stderr" ||
        fail "exit status $?: $(cat "$work/stderr")"
}
ours=$work/home/.cache/velkora/compose
compiled() { [ -n "$(find "$1" -maxdepth 1 -type f -size +1k 2>/dev/null)" ]; }

start
compiled "$ours" || fail "no compiled compose table in $ours: $(ls -la "$ours" 2>&1)"
[ "$(stat -c %a "$ours")" = 700 ] || fail "the compose folder is not private: $(stat -c %a "$ours")"

# The player's own places are left to libX11.
mkdir -p "$work/elsewhere"
start XCOMPOSECACHE="$work/elsewhere"
[ ! -e "$ours" ] || fail "a folder of the engine's beside the player's XCOMPOSECACHE"
for empty in "" XCOMPOSECACHE=; do
    start own-folder $empty
    [ ! -e "$ours" ] || fail "a folder of the engine's beside the player's ~/.compose-cache ($empty)"
    compiled "$work/home/.compose-cache" || fail "libX11 did not use the player's ~/.compose-cache ($empty)"
done
# Set but empty names no place: the engine's folder then.
start XCOMPOSECACHE=
compiled "$ours" || fail "no compiled compose table with XCOMPOSECACHE empty"
echo "compose table: kept compiled in the engine's cache folder, or where the player chose"
