#!/bin/sh
# SPDX-License-Identifier: MIT
# Whole-program figure of taking up a changed scenario (--reload): a
# generated game of 5 MB in ten files with 5,000 labels, played headless to
# its third click, with and without a `reload` of the same files at the first
# click's wait. The difference is what the author waits for: the files read
# and checked by an engine of their own, the place found again, the scenario
# taken up.
# usage: reload_cost.sh PATH/TO/velkora [WORK_FOLDER]
set -eu
velkora=$1
work=${2:-$(mktemp -d)}
mkdir -p "$work/game"
python3 - "$work/game" <<'PY'
import sys
game = sys.argv[1]
# Just below the 5,242,880-byte scenario buffer, as check_throughput.sh.
budget = 5_200_000
labels = 4998
sentences = ["吾輩は猫である。名前はまだ無い。どこで生れたか",
             "とんと見当がつかぬ。何でも薄暗いじめじめした",
             "所でニャーニャー泣いていた事だけは記憶している。",
             "吾輩はここで始めて人間というものを見た。しかも"]
per_block = budget // labels
blocks = []
for i in range(labels):
    text = f"*l{i}\nmov %0,{i}:add %0,hp\nfor %2=1 to 3\nnext\n"
    k = 0
    while len(text.encode("cp932")) < per_block - 60:
        text += sentences[k % 4] + ("\\" if k % 4 == 3 else "@") + "\n"
        k += 1
    blocks.append(text + f"goto *l{(i + 1) % labels}\n")
files = [[] for _ in range(10)]
for i, t in enumerate(blocks):
    files[i * 10 // labels].append(t)
files[0].insert(0, "*define\nnumalias hp,10\ngame\n*start\ngoto *l0\n")
total = 0
for n, parts in enumerate(files):
    data = "".join(parts).encode("cp932")
    total += len(data) + 1
    open(f"{game}/{n}.txt", "wb").write(data)
print(f"scenario: {total} bytes, {labels + 2} labels", file=sys.stderr)
PY
printf 'click\nclick\nclick\n' >"$work/plain.txt"
printf 'reload\nwait 100\nclick\nclick\nclick\n' >"$work/reload.txt"
printf 'wait 100\nclick\nclick\nclick\n' >"$work/waited.txt"
# The run with the reload says where it went on.
"$velkora" --headless --reload --input "$work/reload.txt" --trace "$work/trace.txt" "$work/game" 2>/dev/null
grep ' reload ' "$work/trace.txt"
run="$velkora --headless --reload --input"
if command -v hyperfine >/dev/null 2>&1; then
    hyperfine --warmup 1 --runs 10 "$run $work/waited.txt $work/game" "$run $work/reload.txt $work/game"
else
    /usr/bin/time -v $run "$work/waited.txt" "$work/game"
    /usr/bin/time -v $run "$work/reload.txt" "$work/game"
fi
