#!/bin/sh
# SPDX-License-Identifier: MIT
# CPU time per character of text printed at the normal speed (20 ms a
# character) in a window: two games of 120 and 600 characters run to their
# first click wait, and the difference of their CPU times (user + system,
# median of five runs) over the difference of their characters is the cost
# of a character, start and end left out. Needs a display (e.g.
# tests/window/with_xvfb.sh).
# usage: typewriter_cpu.sh PATH/TO/velkora [WORK_FOLDER]
set -eu
exec python3 - "$1" "${2:-$(mktemp -d)}" <<'PY'
import os, resource, statistics, subprocess, sys
velkora, work = sys.argv[1], sys.argv[2]
counts = (120, 600)
for count in counts:
    # Rows of 20 characters (the window holds 23), a new page every 10 rows.
    lines = ["*define", "game", "*start"]
    for row in range(count // 20):
        if row and row % 10 == 0:
            lines.append("textclear")
        lines.append("あ" * 20)
    lines += ["終@", "end"]
    os.makedirs(f"{work}/g{count}", exist_ok=True)
    with open(f"{work}/g{count}/0.txt", "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp932"))
open(f"{work}/none.txt", "w").close()

def cpu_ms(count):
    # The children's CPU time grows by each run's.
    times = []
    for _ in range(5):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run([velkora, "--input", f"{work}/none.txt", f"{work}/g{count}"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        times.append(1000 * (after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime))
    return statistics.median(times)

a, b = (cpu_ms(c) for c in counts)
print(f"{counts[0]} characters: {a:.1f} ms CPU; {counts[1]} characters: {b:.1f} ms CPU")
print(f"{(b - a) / (counts[1] - counts[0]):.3f} ms CPU per character")
PY
