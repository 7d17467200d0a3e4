#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what is missing, builds from scratch and runs every test: once in a
# normal build (with the window tests under Xvfb) and once under AddressSanitizer
# and UndefinedBehaviorSanitizer; then every fuzz target for a few seconds.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

./scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd build && ctest --output-on-failure -j"$(nproc)")

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
./scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DVELK_SANITIZE=ON -DVELK_BENCH=OFF
(cd build-asan && ctest --output-on-failure -j"$(nproc)" -LE window)

# A short run of every fuzz target (clang and libFuzzer come with the
# install script).
log=$(mktemp)
for source in fuzz/*_fuzz.cpp; do
    target=$(basename "$source" _fuzz.cpp)
    ./scripts/fuzz.sh "$target" 5 >"$log" 2>&1 || {
        cat "$log"
        rm -f "$log"
        echo "fuzz target $target failed" >&2
        exit 1
    }
    grep -h "stat::number_of_executed_units" "$log" | sed "s/^/$target: /"
done
rm -f "$log"
echo "all tests passed"
