#!/bin/sh
# SPDX-License-Identifier: MIT
# The desktop's volume mixer names the game's sound: the stream the window
# opens on a sound server carries the program's name and the game's caption
# (not "SDL Application" and "Audio Stream"). A private PulseAudio server
# with a silent sink stands in for the desktop's. Skipped (77) without one.
# usage: sound_stream_name.sh VELKORA   (on a display: with_xvfb.sh runs it)
set -eu
velkora=$1
if ! command -v pulseaudio > /dev/null || ! command -v pactl > /dev/null; then
    echo "PulseAudio is not installed: skipped"
    exit 77
fi
. "$(dirname "$0")/../shell/script_support.sh"
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" HOME="$work"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --load="module-null-sink sink_name=quiet" \
    --load=module-native-protocol-unix > "$work/server.log" 2>&1 &
server=$!
# The game and the server end before their folder goes: the game writes the
# player's files as it ends.
trap 'kill $game $server 2>/dev/null; wait; rm -rf "$work"' EXIT
game=""
tries=0
until pactl info > /dev/null 2>&1; do
    tries=$((tries + 1))
    [ $tries -le 100 ] && kill -0 $server 2>/dev/null || fail "the sound server did not start: $(cat "$work/server.log")"
    sleep 0.1
done

mkdir "$work/game"
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=1" "$work/game/m.ogg"
printf '*define\r\ncaption "Morning Walk"\r\ngame\r\n*start\r\nbgm "m.ogg"\r\nwait 60000\r\nend\r\n' > "$work/game/0.txt"
SDL_AUDIODRIVER=pulseaudio "$velkora" "$work/game" > "$work/stdout" 2> "$work/stderr" &
game=$!
tries=0
until pactl list sink-inputs | grep -q "media.name"; do
    tries=$((tries + 1))
    [ $tries -le 300 ] && kill -0 $game 2>/dev/null || fail "no sound stream: $(cat "$work/stderr")"
    sleep 0.1
done
pactl list sink-inputs > "$work/streams"
grep -q 'application.name = "Velkora"' "$work/streams" || fail "the stream does not name the program: $(cat "$work/streams")"
grep -q 'media.name = "Morning Walk"' "$work/streams" || fail "the stream does not name the game: $(cat "$work/streams")"
echo "sound stream: named Velkora / Morning Walk"
