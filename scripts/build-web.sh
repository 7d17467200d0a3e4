#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds velkora for the web: scripts/build-web.sh [BUILD_DIR] [cmake options...]
# (default build-web). The libraries first (scripts/build-web-deps.sh, once),
# then the page (BUILD_DIR/web/velkora.html, .js, .wasm, .data) and the
# program for node that the tests run.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-web}
[ $# -gt 0 ] && shift
case $build in /*) ;; *) build=$PWD/$build ;; esac
./scripts/build-web-deps.sh "$build"
# emcc's JavaScript optimiser needs Debian's acorn (node-acorn).
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
if [ ! -f "$build/engine-build/build.ninja" ]; then
    emcmake cmake -G Ninja -S . -B "$build/engine-build" -DCMAKE_BUILD_TYPE=Release \
        -DVELK_WEB_PREFIX="$build/deps/prefix" "$@"
fi
cmake --build "$build/engine-build" -j"${VELK_WEB_JOBS:-4}"
