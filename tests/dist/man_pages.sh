#!/bin/sh
# SPDX-License-Identifier: MIT
# The manual pages render without a warning, both by groff and by man as a
# reader opens them, have every section a page needs, carry the program's
# version, and keep up with the programs: every long option a program's
# --help names is an entry under OPTIONS, and every entry there is an option
# the program names.
# usage: man_pages.sh VERSION PAGE=PROGRAM...
set -eu
version=$1
shift
. "$(dirname "$0")/../shell/script_support.sh"

problems=""
problem() {
    problems="$problems
$*"
}

options() {
    grep -o -- '--[a-z0-9][a-z0-9-]*' | sort -u
}

for pair in "$@"; do
    page=${pair%%=*}
    program=${pair#*=}
    name=$(basename "$page")
    if [ ! -f "$page" ]; then
        problem "$name: no such page"
        continue
    fi

    groff -man -ww -z "$page" > "$work/groff" 2>&1 || problem "$name: groff failed"
    if [ -s "$work/groff" ]; then problem "$name: groff: $(cat "$work/groff")"; fi
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -l "$page" > "$work/text" 2> "$work/man" ||
        problem "$name: man failed"
    if [ -s "$work/man" ]; then problem "$name: man: $(cat "$work/man")"; fi
    grep -q '^SYNOPSIS' "$work/text" || problem "$name: man shows no SYNOPSIS"

    for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES "SEE ALSO"; do
        grep -qx "\.SH \"\{0,1\}$section\"\{0,1\}" "$page" || problem "$name: no section $section"
    done
    grep -q "^\.TH .* \"Velkora $version\"" "$page" || problem "$name: .TH does not say Velkora $version"

    "$program" --help > "$work/help" 2>&1 || problem "$name: $program --help failed"
    options < "$work/help" > "$work/help-options"
    # The entries of OPTIONS: the line after each .TP, read as plain text
    # (\- is a hyphen; font changes and \% go).
    sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }' |
        sed 's/\\-/-/g; s/\\f[BIRP]//g; s/\\%//g' | options > "$work/page-options"
    for option in $(comm -23 "$work/help-options" "$work/page-options"); do
        problem "$name: $option, in $(basename "$program") --help, has no entry under OPTIONS"
    done
    for option in $(comm -13 "$work/help-options" "$work/page-options"); do
        problem "$name: $option has an entry under OPTIONS but is not in $(basename "$program") --help"
    done
done

[ -z "$problems" ] || fail "$problems"
echo "manual pages: $# render without warnings and describe every option their program names"
