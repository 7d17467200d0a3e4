# SPDX-License-Identifier: MIT
# What the program-level test scripts share (sourced, not run): a scratch
# folder removed at the end, a failure that says why, and whether a WAV
# file of the mixer holds sound.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# As root, what runs a program as the user nobody instead (root writes
# anywhere, and libraries keep nothing for root that they keep for a
# player); empty for anyone else.
as_player=""
if [ "$(id -u)" = 0 ]; then
    as_player="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# True when the 16-bit samples after the 44-byte header peak above a quarter
# of the test tones' peak (ffmpeg's sine source: an eighth of full scale,
# 4096, which the music volume lowers a little).
heard() {
    python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()[44:]
peak = max((abs(v) for (v,) in struct.iter_unpack("<h", data[: len(data) // 2 * 2])), default=0)
sys.exit(0 if peak > 1024 else 1)
PY
}

# Plays the sample game DEMO with PLAYER headless from its scripted input to
# its end, and fails unless the movie was shown and the music heard, with
# every codec found. Files go to $work. usage: plays_sample_game PLAYER DEMO SOURCE_DIR
plays_sample_game() {
    "$1" --headless --input "$3/examples/demo-autoplay.txt" --screenshot-dir "$work" \
        --trace "$work/trace" --audio-out "$work/out.wav" "$2" > "$work/stdout" 2> "$work/stderr" ||
        fail "exit status $?: $(cat "$work/stderr")"
    grep -q "^[0-9]* exit 0" "$work/trace" || fail "the game did not reach its end"
    if grep -q "cannot be decoded" "$work/stderr"; then fail "the codecs were not found: $(cat "$work/stderr")"; fi
    grep -q "video end .* complete" "$work/trace" || fail "the movie was not shown: $(grep video "$work/trace")"
    heard "$work/out.wav" || fail "the music was not heard"
}
