#!/bin/sh
# SPDX-License-Identifier: MIT
# The web build's tests, apart from scripts/test.sh: building the libraries
# for the web takes minutes on a fresh clone.
#   scripts/test-web.sh [BUILD_WEB_DIR]     (default build-web; the desktop build in build)
# 1. the engine in node, headless, against the desktop build: the sample
#    game's trace, screenshots and sound the same;
# 2. the page in headless Chromium (puppeteer-core from npm): the sample game
#    played, saved and loaded after a reload, the canvas the headless
#    engine's pictures, the music reaching WebAudio;
# 3. games opened from a picked .zip, a served .zip and a served folder.
set -eu
cd "$(dirname "$0")/.."
web=${1:-build-web}
./scripts/build-web.sh "$web"
./scripts/install-deps.sh
./scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd tests/web && npm install --no-audit --no-fund --no-package-lock >/dev/null)
export VELKORA_WEB_BUILD="$PWD/$web/engine-build/web" VELKORA_NATIVE="$PWD/build/engine/velkora"
case $web in /*) VELKORA_WEB_BUILD="$web/engine-build/web" ;; esac
node --test --test-timeout=300000 tests/web/node_headless_test.mjs tests/web/browser_test.mjs tests/web/open_game_test.mjs
