#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the engine and plays the sample game: in a window when there is a
# display, otherwise headless, writing screenshots and printing their paths.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec build/engine/velkora examples/demo
fi
shots=${SCREENSHOT_DIR:-$PWD/demo-screenshots}
mkdir -p "$shots"
exec build/engine/velkora --headless --input examples/demo-autoplay.txt --screenshot-dir "$shots" examples/demo
