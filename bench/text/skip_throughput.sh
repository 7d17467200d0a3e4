#!/bin/sh
# SPDX-License-Identifier: MIT
# Whole-program figures of printing: "skip to the next choice" (menu 40006)
# through 10,000 text lines to a selection, headless and in a window, and
# the start of a tiny game to its first text wait. The window runs need a
# display (e.g. tests/window/with_xvfb.sh).
# usage: skip_throughput.sh PATH/TO/velkora [WORK_FOLDER]
set -eu
velkora=$1
work=${2:-$(mktemp -d)}
mkdir -p "$work/game" "$work/tiny"
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
# Six sentences of 22-24 characters, as a novel's lines; every fourth line
# ends its page.
sentences = ["吾輩は猫である。名前はまだ無い。どこで生れたか",
             "とんと見当がつかぬ。何でも薄暗いじめじめした",
             "所でニャーニャー泣いていた事だけは記憶している。",
             "吾輩はここで始めて人間というものを見た。しかも",
             "あとで聞くとそれは書生という人間中で一番獰悪な",
             "種族であったそうだ。この書生というのは時々我々を"]
lines = ["*define", "game", "*start"]
for i in range(10000):
    lines.append(sentences[i % len(sentences)] + ("\\" if i % 4 == 3 else "@"))
lines += ['select "はい",*yes,"いいえ",*no', "*yes", "end", "*no", "end"]
open(work + "/game/0.txt", "wb").write(("\r\n".join(lines) + "\r\n").encode("cp932"))
open(work + "/tiny/0.txt", "wb").write("*define\r\ngame\r\n*start\r\nこんにちは。@\r\nend\r\n".encode("cp932"))
PY
# Skip is chosen once the scenario runs (a menu command before the run
# starts does not outlive the run's reset): the boot's 500 ms pause and the
# run's 5 ms are over by 700 ms, in the middle of the first line.
printf 'wait 700\nmenu 40006\n' > "$work/skip.txt"
: > "$work/none.txt"
# The scripted input ends at the selection (or the tiny game's first wait),
# which ends the run.
run() {
    if command -v hyperfine >/dev/null 2>&1; then
        hyperfine --warmup 1 --runs "$1" "$2"
    else
        /usr/bin/time -v sh -c "$2"
    fi
}
run 5 "$velkora --headless --input $work/skip.txt $work/game"
run 20 "$velkora --headless --input $work/none.txt $work/tiny"
if [ -n "${DISPLAY:-}" ]; then
    run 3 "$velkora --input $work/skip.txt $work/game"
    run 10 "$velkora --input $work/none.txt $work/tiny"
fi
