#!/bin/sh
# SPDX-License-Identifier: MIT
# Every source file begins with its licence line (after a #! line in a
# script). The listing of source files is checked too (it holds a file of each
# kind, and a copy of the tree without git, as a tarball unpacks, lists the
# same files), and so is scripts/add-spdx.sh: on the copy it puts back lines
# taken out or misplaced, keeps a script's mode, and changes nothing when run
# again.
# usage: spdx.sh SOURCE_DIR
set -eu
source=$1
. "$(dirname "$0")/../shell/script_support.sh"

# Prints the files of ROOT (listed in FILE) whose licence line is missing or
# not in its place.
without_line() {
    while IFS= read -r file; do
        case "$file" in
            *.cpp | *.cc | *.h | *.hpp | *.c) line="// SPDX-License-Identifier: MIT" ;;
            *) line="# SPDX-License-Identifier: MIT" ;;
        esac
        at=1
        if [ "$(head -c 2 "$1/$file")" = "#!" ]; then at=2; fi
        [ "$(sed -n "${at}p" "$1/$file")" = "$line" ] || echo "$file"
    done < "$2"
}

"$source/scripts/source-files.sh" "$source" > "$work/files"
for known in CMakeLists.txt tests/CMakeLists.txt engine/app/main.cpp engine/core/engine.h tests/window/failing_display.c \
    scripts/build.sh .ci/run; do
    grep -qx "$known" "$work/files" || fail "scripts/source-files.sh does not list $known"
done
for data in README.md examples/demo/0.txt examples/demo/cat.bmp tests/state/foreign_writes.allow; do
    if grep -qx "$data" "$work/files"; then fail "scripts/source-files.sh lists $data, which is no source file"; fi
done
without_line "$source" "$work/files" > "$work/missing"
[ ! -s "$work/missing" ] || fail "no line \"SPDX-License-Identifier: MIT\" first (after #!); scripts/add-spdx.sh adds it:
$(cat "$work/missing")"

git -C "$source" rev-parse 2>/dev/null || { echo "licence lines: $(wc -l < "$work/files") source files"; exit 0; }
mkdir "$work/copy"
(cd "$source" && git ls-files --cached --others --exclude-standard | while IFS= read -r f; do
    if [ -f "$f" ]; then printf '%s\0' "$f"; fi
done | tar --null -T - -cf -) | tar -xf - -C "$work/copy"
# A build folder and the packaging are no sources of the tree.
mkdir -p "$work/copy/build-x/CMakeFiles" "$work/copy/debian"
touch "$work/copy/build-x/CMakeCache.txt" "$work/copy/build-x/CMakeFiles/id.cpp" "$work/copy/debian/rules.sh"
"$source/scripts/source-files.sh" "$work/copy" > "$work/copy-files"
cmp -s "$work/files" "$work/copy-files" || fail "without git, the listing differs: $(diff "$work/files" "$work/copy-files")"

# Taken out of a script (after its #! line), a header, a CMake file; moved
# below a C++ file's first comment; another licence named in a shell file.
c=$work/copy
sed -i '2d' "$c/scripts/build.sh"
sed -i '1d' "$c/engine/core/engine.h" "$c/tests/CMakeLists.txt"
sed -i '1{h;d};2{p;x}' "$c/engine/app/main.cpp"
sed -i "2s/MIT/GPL-2.0-only/" "$c/tests/shell/install_layout.sh"
without_line "$c" "$work/files" > "$work/taken"
[ "$(wc -l < "$work/taken")" = 5 ] || fail "the check found $(wc -l < "$work/taken") of the 5 lines taken out: $(cat "$work/taken")"
"$source/scripts/add-spdx.sh" "$c" > "$work/added"
grep -q "in 5 of" "$work/added" || fail "add-spdx.sh: $(cat "$work/added")"
without_line "$c" "$work/files" > "$work/missing"
[ ! -s "$work/missing" ] || fail "add-spdx.sh left without the line: $(cat "$work/missing")"
for f in scripts/build.sh engine/core/engine.h tests/CMakeLists.txt engine/app/main.cpp tests/shell/install_layout.sh; do
    cmp -s "$source/$f" "$c/$f" || fail "add-spdx.sh made $f: $(diff "$source/$f" "$c/$f")"
done
[ -x "$c/scripts/build.sh" ] || fail "add-spdx.sh lost the mode of scripts/build.sh"
"$source/scripts/add-spdx.sh" "$c" > "$work/again"
grep -q "in 0 of" "$work/again" || fail "add-spdx.sh run again: $(cat "$work/again")"
echo "licence lines: $(wc -l < "$work/files") source files; the listing and add-spdx.sh work on a tree without git"
