#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds one fuzz target into build-fuzz (clang, libFuzzer, ASan, UBSan) and
# runs it for SECONDS on its corpus:
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
# TARGET is one of fuzz/*_fuzz.cpp without "_fuzz.cpp" (bmp, jpeg, png, spb,
# lzss, archive, plain_archive, scenario_pack, cursor, interpreter,
# input_script, config, save, wave, movie). The corpus grows in build-fuzz/corpus/TARGET; the
# target's seeds and dictionary are written anew into build-fuzz/seeds; inputs
# that fail are kept in build-fuzz/artifacts/TARGET. VELK_JOBS sets the
# build's parallel jobs (default: every core).
set -eu
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
    echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]" >&2
    exit 2
fi
target=$1
seconds=$2
shift 2
if [ ! -f "fuzz/${target}_fuzz.cpp" ]; then
    echo "fuzz.sh: no fuzz target $target" >&2
    exit 2
fi

# One build at a time in the folder: two runs started together would build
# the libraries they share at once and break them.
mkdir -p build-fuzz
exec 9>build-fuzz/.build-lock
flock 9
if [ ! -f build-fuzz/build.ninja ]; then
    CC=clang CXX=clang++ cmake -G Ninja -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELK_FUZZ=ON -DVELK_TESTS=OFF -DVELK_BENCH=OFF
fi
cmake --build build-fuzz -j"${VELK_JOBS:-$(nproc)}" --target "${target}_fuzz" velk_fuzz_seeds
exec 9>&-

# Paths are absolute: the targets make a scratch game folder their working
# folder.
root=$(pwd)/build-fuzz
# The seeds are made in a folder of this run's own and only this target's
# are put in place: two targets can run side by side, one on each core,
# without one taking the other's seeds away while it reads them.
fresh=$(mktemp -d "$root/seeds.XXXXXX")
trap 'rm -rf "$fresh"' EXIT
"$root/fuzz/velk_fuzz_seeds" "$fresh" "$(pwd)"
mkdir -p "$root/seeds" "$root/corpus/$target" "$root/artifacts/$target"
rm -rf "$root/seeds/$target" "$root/seeds/$target.dict"
mv "$fresh/$target" "$root/seeds/$target"
if [ -f "$fresh/$target.dict" ]; then mv "$fresh/$target.dict" "$root/seeds/$target.dict"; fi
rm -rf "$fresh"
trap - EXIT
dict=""
if [ -f "$root/seeds/$target.dict" ]; then dict="-dict=$root/seeds/$target.dict"; fi

# The game folders and the engine's temporary folders are made in memory
# when the machine has a tmpfs: the targets write and read files for every
# input, and a disk's file system costs far more than the code under test.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm/velk-fuzz
    mkdir -p "$TMPDIR"
fi

# Leaks are errors, except the font library's configuration, kept for the
# life of the process. The targets' own output (error boxes) is dropped.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="suppressions=$(pwd)/fuzz/lsan.supp"
# shellcheck disable=SC2086
exec "$root/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -close_fd_mask=3 -print_final_stats=1 $dict -artifact_prefix="$root/artifacts/$target/" "$@" \
    "$root/corpus/$target" "$root/seeds/$target"
