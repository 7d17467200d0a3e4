#!/bin/sh
# SPDX-License-Identifier: MIT
# The whole program's figures, for one build or several side by side (each
# figure measured for every build in turn, round after round, so that the
# machine's ups and downs fall on all of them alike):
#   - a tiny game's start to its first text in a window, as the player sees
#     it (first_text_probe watches the window), and its slowest start;
#   - the window's resident memory and CPU time at that idle click wait;
#   - a line shown: a click-through of 10,000 lines of text printed at once,
#     one click each, headless and in a window (the difference of an
#     11,000-line and a 1,000-line game, so the start is left out);
#   - a headless start of the tiny game to its first wait, whole process,
#     and its peak resident memory;
#   - skipping 10,000 lines to a choice, headless (menu 40006);
#   - the sample game played by its input script, with its movie and music:
#     the peak resident memory, headless and in a window.
# The window rows need a display (e.g. tests/window/with_xvfb.sh); the peaks
# of memory need GNU time (/usr/bin/time).
# usage: figures.sh [-r ROUNDS] PROBE GAMES_DIR [NAME=]VELKORA [[NAME=]VELKORA...]
#   PROBE: build/bench/program/first_text_probe; GAMES_DIR: the sample game's
#   folder (examples) holding demo/ and demo-autoplay.txt.
set -eu
rounds=5
if [ "${1:-}" = "-r" ]; then
    rounds=$2
    shift 2
fi
exec python3 - "$rounds" "$@" <<'PY'
import os, shutil, statistics, subprocess, sys, tempfile, time

rounds = int(sys.argv[1])
probe, examples = sys.argv[2], sys.argv[3]
# NAME=PATH names a build's column; a bare path names it by itself.
named = [a.split("=", 1) if "=" in a else [os.path.relpath(a), a] for a in sys.argv[4:]]
builds = [path for _, path in named]
work = tempfile.mkdtemp(prefix="velk-figures-")
window = bool(os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY"))

def game(name, lines):
    os.makedirs(f"{work}/{name}", exist_ok=True)
    with open(f"{work}/{name}/0.txt", "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp932"))

game("tiny", ["*define", "game", "*start", "こんにちは。@", "end"])
# Sentences of 22-24 characters, as a novel's lines; every fourth line ends
# its page. The text is printed at once (!s0): a line costs its drawing.
sentences = ["吾輩は猫である。名前はまだ無い。どこで生れたか",
             "とんと見当がつかぬ。何でも薄暗いじめじめした",
             "所でニャーニャー泣いていた事だけは記憶している。",
             "吾輩はここで始めて人間というものを見た。しかも",
             "あとで聞くとそれは書生という人間中で一番獰悪な",
             "種族であったそうだ。この書生というのは時々我々を"]
def text(count, end):
    return [sentences[i % len(sentences)] + ("\\" if i % 4 == 3 else "@") for i in range(count)] + end
for count in (1000, 11000):
    game(f"lines{count}", ["*define", "game", "*start", "!s0"] + text(count, ["end"]))
    with open(f"{work}/clicks{count}.txt", "w") as f:
        f.write("click\n" * count)
game("skip", ["*define", "game", "*start"] + text(10000, ['select "はい",*yes,"いいえ",*no', "*yes", "end", "*no", "end"]))
# Skip is chosen once the scenario runs: the boot's 500 ms pause and the
# run's 5 ms are over by 700 ms.
with open(f"{work}/skip.txt", "w") as f:
    f.write("wait 700\nmenu 40006\n")
open(f"{work}/none.txt", "w").close()

def freshDemo():
    """The sample game in a fresh copy: it writes its settings beside itself."""
    shutil.rmtree(f"{work}/demo", ignore_errors=True)
    shutil.copytree(f"{examples}/demo", f"{work}/demo")
    return [f"{work}/demo"]

def timed(argv):
    """Wall ms of one run."""
    t0 = time.perf_counter()
    status = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    ms = (time.perf_counter() - t0) * 1000
    if status != 0:
        raise SystemExit(f"{' '.join(argv)}: exit status {status}")
    return ms

def peak(argv):
    """Peak resident MiB of one run, as GNU time tells it: a child's own peak
    counts the memory of the process it was forked from until it runs the
    program, which for a child of this script is more than a headless run's."""
    out = f"{work}/maxrss"
    status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out] + argv,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    if status != 0:
        raise SystemExit(f"{' '.join(argv)}: exit status {status}")
    with open(out) as f:
        return int(f.read().split()[-1]) / 1024

def probed(velkora, *extra):
    out = subprocess.run([probe, *extra, "--", velkora, f"{work}/tiny"], capture_output=True, text=True)
    if out.returncode != 0:
        raise SystemExit(f"first_text_probe: {out.stderr.strip()}")
    return dict((k, float(v)) for k, v in (f.split("=") for f in out.stdout.split()))

rows = {}
def add(name, build, value):
    rows.setdefault(name, {}).setdefault(build, []).append(value)

for r in range(rounds):
    for b in builds:
        if window:
            # Four starts a round for the spread: twenty over five rounds.
            for _ in range(4):
                add("window: first text, ms (median)", b, probed(b)["first_text_ms"])
            shown = probed(b, "--rss-after", "1000", "--cpu-over", "5000")
            add("window: idle RSS, MiB", b, shown["rss_kib"] / 1024)
            add("window: CPU at an idle click wait, ms/s", b, shown["cpu_ms_per_s"])
            short = timed([b, "--input", f"{work}/clicks1000.txt", f"{work}/lines1000"])
            long = timed([b, "--input", f"{work}/clicks11000.txt", f"{work}/lines11000"])
            add("window: a line shown, µs", b, (long - short) * 1000 / 10000)
        short = timed([b, "--headless", "--input", f"{work}/clicks1000.txt", f"{work}/lines1000"])
        long = timed([b, "--headless", "--input", f"{work}/clicks11000.txt", f"{work}/lines11000"])
        add("headless: a line shown, µs", b, (long - short) * 1000 / 10000)
        for _ in range(4):
            add("headless: start to first wait, ms", b, timed([b, "--headless", "--input", f"{work}/none.txt", f"{work}/tiny"]))
        add("headless: peak RSS of the tiny game, MiB", b, peak([b, "--headless", "--input", f"{work}/none.txt", f"{work}/tiny"]))
        ms = timed([b, "--headless", "--input", f"{work}/skip.txt", f"{work}/skip"])
        add("headless: skip, lines/s", b, 10000 / (ms / 1000))
        if r == 0:
            add("headless: sample game's peak RSS, MiB", b,
                peak([b, "--headless", "--input", f"{examples}/demo-autoplay.txt", "--screenshot-dir", work] + freshDemo()))
            if window:
                add("window: sample game's peak RSS, MiB", b,
                    peak([b, "--input", f"{examples}/demo-autoplay.txt", "--screenshot-dir", work] + freshDemo()))

if window:
    for b in builds:
        add("window: first text, slowest of all, ms", b, max(rows["window: first text, ms (median)"][b]))
        add("window: line shown / headless", b, statistics.median(rows["window: a line shown, µs"][b]) /
            statistics.median(rows["headless: a line shown, µs"][b]))

names = [name for name, _ in named]
width = max(len(n) for n in rows) + 2
print("".ljust(width) + "".join(n.rjust(max(12, len(n) + 2)) for n in names))
for name, per in sorted(rows.items()):
    cells = [statistics.median(per[b]) for b in builds]
    print(name.ljust(width) + "".join(f"{c:.{2 if c < 10 else 1}f}".rjust(max(12, len(n) + 2)) for c, n in zip(cells, names)))
PY
