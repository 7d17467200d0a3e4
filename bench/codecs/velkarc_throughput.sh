#!/bin/sh
# SPDX-License-Identifier: MIT
# Times velkarc as a whole process on a generated folder of about 200 MB of
# stored members (sound files), the case where it only copies.
# usage: velkarc_throughput.sh PATH/TO/velkarc [WORK_FOLDER]
set -eu
velkarc=$1
work=${2:-$(mktemp -d)}
mkdir -p "$work/game/bgm" "$work/game/voice"
i=0
while [ $i -lt 100 ]; do
    head -c 1048576 /dev/urandom > "$work/game/bgm/track$i.ogg"
    head -c 1048576 /dev/urandom > "$work/game/voice/v$i.wav"
    i=$((i + 1))
done
du -sh "$work/game"
if command -v hyperfine >/dev/null 2>&1; then
    hyperfine --warmup 1 --runs 5 "$velkarc '$work/game' '$work/arc.vka' >/dev/null"
else
    /usr/bin/time -v "$velkarc" "$work/game" "$work/arc.vka" >/dev/null
fi
ls -l "$work/arc.vka"
