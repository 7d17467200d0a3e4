#!/bin/sh
# SPDX-License-Identifier: MIT
# Prints the project's source files, one path a line relative to ROOT: C and
# C++, CMake, shell and Python files and every other script (a file that
# starts with #!). In a git checkout the files git tracks or would (new ones
# not ignored), else what lies in ROOT except build folders (those holding a
# CMakeCache.txt). debian/ is the packaging, whose licence debian/copyright
# states.
# usage: source-files.sh [ROOT]
set -eu
root=$(cd "${1:-$(dirname "$0")/..}" && pwd -P)
cd "$root"

if top=$(git rev-parse --show-toplevel 2>/dev/null) && [ "$(cd "$top" && pwd -P)" = "$root" ]; then
    git ls-files --cached --others --exclude-standard
else
    find . \( -name .git -o -path ./debian -o -type d -exec test -e '{}/CMakeCache.txt' \; \) -prune -o -type f -print |
        sed 's|^\./||'
fi | LC_ALL=C sort -u | while IFS= read -r file; do
    [ -f "$file" ] || continue  # deleted, not yet committed
    case "$file" in
        debian/*) continue ;;
        *.cpp | *.cc | *.h | *.hpp | *.c | CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh | *.py) ;;
        *) [ "$(head -c 2 "$file")" = "#!" ] || continue ;;
    esac
    printf '%s\n' "$file"
done
