#!/bin/sh
# SPDX-License-Identifier: MIT
# Gives every source file (scripts/source-files.sh) its licence line as the
# first line, after a #! line in a script: "// SPDX-License-Identifier: MIT"
# in C and C++, "# SPDX-License-Identifier: MIT" elsewhere. A file that has
# it in place is left alone, so the script can be run again at any time (after
# a merge, say); one whose line is misplaced or names another licence among
# its first lines gets it moved or put right.
# usage: add-spdx.sh [ROOT]
set -eu
here=$(dirname "$0")
root=$(cd "${1:-$here/..}" && pwd -P)
list=$(mktemp)
trap 'rm -f "$list" "$list.new"' EXIT
"$here/source-files.sh" "$root" > "$list"

changed=0
while IFS= read -r file; do
    path=$root/$file
    case "$file" in
        *.cpp | *.cc | *.h | *.hpp | *.c) line="// SPDX-License-Identifier: MIT" ;;
        *) line="# SPDX-License-Identifier: MIT" ;;
    esac
    at=1
    if [ "$(head -c 2 "$path")" = "#!" ]; then at=2; fi
    [ "$(sed -n "${at}p" "$path")" = "$line" ] && continue
    awk -v line="$line" -v at="$at" '
        NR <= 3 && /^(\/\/|#) SPDX-License-Identifier:/ { next }
        { if (!done && ++kept == at) { print line; done = 1 } print }
        END { if (!done) print line }' "$path" > "$list.new"
    # Written over the file, not renamed, so that its mode stays.
    cat "$list.new" > "$path"
    changed=$((changed + 1))
done < "$list"
echo "licence line added or put right in $changed of $(wc -l < "$list") source files"
