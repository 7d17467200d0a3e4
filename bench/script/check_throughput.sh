#!/bin/sh
# SPDX-License-Identifier: MIT
# Whole-program figure of `velkora --check`: a generated game of 5 MB in ten
# files with 5,000 labels (the most the engine takes: *define, *start and
# 4,998 more), every label jumped to, text pages, pictures, sounds,
# selections, loops and arithmetic; checked clean.
# usage: check_throughput.sh PATH/TO/velkora [WORK_FOLDER]
set -eu
velkora=$1
work=${2:-$(mktemp -d)}
mkdir -p "$work/game"
python3 - "$work/game" <<'PY'
import sys
game = sys.argv[1]
# Just below the 5,242,880-byte scenario buffer: ten files, one LF each after
# them, and room to spare for a different line mix.
budget = 5_200_000
labels = 4998
sentences = ["吾輩は猫である。名前はまだ無い。どこで生れたか",
             "とんと見当がつかぬ。何でも薄暗いじめじめした",
             "所でニャーニャー泣いていた事だけは記憶している。",
             "吾輩はここで始めて人間というものを見た。しかも"]
for name in ["bg.bmp", "ch.bmp", "se.wav", "bgm.mid"]:
    open(f"{game}/{name}", "wb").write(b"x")
define = ["*define", "numalias hp,10", "stralias face,\"ch.bmp\"", "effect 2,10,300", "game", "*start", "goto *l0"]
blocks = []
for i in range(labels):
    nxt = (i + 1) % labels
    block = [f"*l{i}",
             "bg \"bg.bmp\",2" if i % 10 == 0 else "bg face,2" if i % 10 == 5 else f"lsp {i % 50},\":a;ch.bmp\",{i % 600},20",
             f"mov %0,{i}:add %0,hp:if %0>100 mov %1,%0",
             "for %2=1 to 3", "dwave 1,\"se.wav\"", "next",
             f"select \"進む\",*l{nxt},\"戻る\",*l{i}" if i % 20 == 0 else "play \"bgm.mid\""]
    blocks.append(block)
# Text fills each block up to the budget: pages of four lines.
per_block = budget // labels
out_blocks = []
for i, block in enumerate(blocks):
    text = "\n".join(block) + "\n"
    k = 0
    while len(text.encode("cp932")) < per_block - 60:
        text += sentences[k % 4] + ("\\" if k % 4 == 3 else "@") + "\n"
        k += 1
    text += f"goto *l{(i + 1) % labels}\n"
    out_blocks.append(text)
files = [[] for _ in range(10)]
for i, t in enumerate(out_blocks):
    files[i * 10 // labels].append(t)
files[0].insert(0, "\n".join(define) + "\n")
total = 0
for n, parts in enumerate(files):
    data = "".join(parts).encode("cp932")
    total += len(data) + 1
    open(f"{game}/{n}.txt", "wb").write(data)
print(f"scenario: {total} bytes, {labels + 2} labels", file=sys.stderr)
PY
"$velkora" --check "$work/game" | tail -1
if command -v hyperfine >/dev/null 2>&1; then
    hyperfine --warmup 1 --runs 10 "$velkora --check $work/game"
else
    /usr/bin/time -v "$velkora" --check "$work/game"
fi
