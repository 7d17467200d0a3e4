#!/bin/sh
# SPDX-License-Identifier: MIT
# The program's own modules come only from its own folder. Where that folder
# cannot be known (no /proc, as in some sandboxes), the game folder — the
# working folder — must not stand in for it: a module the game ships would
# run its code. Run in a mount namespace with /proc hidden (needs root;
# skipped otherwise).
# usage: module_origin.sh VELKORA
set -eu
velkora=$1
if [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
    echo "module origin: skipped (needs root and mount namespaces)"
    exit 77
fi
. "$(dirname "$0")/script_support.sh"

# A game that plays a sound, and ships "modules" whose code leaves a mark
# when it is loaded.
mkdir "$work/game"
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=0.2" "$work/game/m.ogg"
printf '*define\r\ngame\r\n*start\r\nbgm "m.ogg"\r\nwait 100\r\nend\r\n' > "$work/game/0.txt"
cat > "$work/planted.c" <<'C'
#include <fcntl.h>
#include <unistd.h>
__attribute__((constructor)) static void planted(void) {
    int fd = open("planted-code-ran", O_CREAT | O_WRONLY, 0600);
    if (fd >= 0) close(fd);
}
C
cc -shared -fPIC -o "$work/game/libvelkora_codecs.so" "$work/planted.c"
cp "$work/game/libvelkora_codecs.so" "$work/game/libvelkora_window.so"

unshare -m sh -c 'mount -t tmpfs none /proc && exec "$0" --headless --trace "$1/trace" "$1/game"' \
    "$velkora" "$work" 2> "$work/stderr" || fail "exit status $?: $(cat "$work/stderr")"
grep -q "^[0-9]* exit 0" "$work/trace" || fail "the game did not reach its end"
[ ! -e "$work/game/planted-code-ran" ] || fail "a module the game ships was loaded"
grep -q "sounds and movies cannot be decoded" "$work/stderr" || fail "no word on why there is no sound: $(cat "$work/stderr")"
echo "module origin: without the program's folder, no module is taken from the game's"
