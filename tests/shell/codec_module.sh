#!/bin/sh
# SPDX-License-Identifier: MIT
# The program reaches FFmpeg and FluidSynth only through its codec module,
# loaded on the first sound or movie that needs it: the program itself must
# not link them (each start would pay for over a hundred libraries), a sound
# must still play through the module, and a program copied without its
# module must say why a sound is silent and play on.
# usage: codec_module.sh VELKORA CODEC_MODULE
set -eu
velkora=$1
module=$2
. "$(dirname "$0")/script_support.sh"

needed=$(readelf -d "$velkora" | grep NEEDED || true)
for lib in libavcodec libavformat libswresample libfluidsynth libSDL2; do
    if echo "$needed" | grep -q "$lib"; then fail "velkora links $lib itself"; fi
done
readelf -d "$module" | grep NEEDED | grep -q libavcodec || fail "the codec module does not link FFmpeg"

# A game that loops an Ogg piece (decoded by FFmpeg) behind its first page.
mkdir "$work/game"
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=0.5" "$work/game/m.ogg"
printf '*define\r\ngame\r\n*start\r\nbgm "m.ogg"\r\nwait 300\r\nend\r\n' > "$work/game/0.txt"

run() {
    "$1" --headless --trace "$work/trace" --audio-out "$work/out.wav" "$work/game" 2> "$work/stderr" || fail "exit status $?"
    grep -q "^[0-9]* exit 0" "$work/trace" || fail "the game did not reach its end"
}

run "$velkora"
if grep -q "cannot be decoded" "$work/stderr"; then fail "the codec module was not found: $(cat "$work/stderr")"; fi
heard "$work/out.wav" || fail "the piece was not heard"

# The same program alone in a folder of its own.
mkdir "$work/bin"
cp "$velkora" "$work/bin/velkora"
run "$work/bin/velkora"
grep -q "sounds and movies cannot be decoded" "$work/stderr" || fail "no word on the missing module: $(cat "$work/stderr")"
echo "codec module: linked apart, loaded for a sound, missed with a message"
