# SPDX-License-Identifier: MIT
# What the program-level test scripts share (sourced, not run): a scratch
# folder removed at the end, a failure that says why, and whether a WAV
# file of the mixer holds sound.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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
