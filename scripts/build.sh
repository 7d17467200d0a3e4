#!/bin/sh
# SPDX-License-Identifier: MIT
# Configures and builds one build folder: scripts/build.sh DIR [cmake options...]
set -eu
cd "$(dirname "$0")/.."
dir=$1
shift
if [ ! -f "$dir/build.ninja" ]; then
    cmake -G Ninja -S . -B "$dir" "$@"
fi
cmake --build "$dir" -j"$(nproc)"
