#!/bin/sh
# SPDX-License-Identifier: MIT
# Fails on a write to a module's state (`e.MEMBER.field = ...`, `+=`, `++`,
# ...; `e_` in the classes that keep the engine as a member) from outside the folder that owns it, beyond the writes listed with
# their reasons in foreign_writes.allow. The list is exact: a write that goes
# away must leave it too, so that it only ever shrinks.
# usage: foreign_writes.sh SOURCE_ROOT
set -eu
root=$1
allow=$(dirname "$0")/foreign_writes.allow

# The folders that own each member of Engine: the program's state and the
# interpreter's are kept by core's services and by the top layer that runs them.
owner() {
    case $1 in
        shell | script) echo "core app" ;;
        input) echo core ;;
        screen | scene | effects | images | extras) echo graphics ;;
        archives) echo commands ;;
        up) echo app ;;
        text | sound | video | save) echo "$1" ;;
        *) echo unknown ;;
    esac
}

found=$(mktemp)
trap 'rm -f "$found"' EXIT
cd "$root"
# One line per write: FILE:MEMBER.
grep -rnoE --include='*.cpp' --include='*.h' \
    '(^|[^A-Za-z0-9_.])e_?\.[a-z]+\.[A-Za-z0-9_.]*(\[[^]]*\][A-Za-z0-9_.]*)*[[:space:]]*(=[^=]|\+=|-=|\*=|/=|\|=|&=|\+\+|--)|(\+\+|--)e_?\.[a-z]+\.' \
    engine |
    sed -E 's/^([^:]*):[0-9]+:([^a-z]|\+\+|--)?e_?\.([a-z]+)\..*/\1 \3/' |
    while read -r file member; do
        folder=$(echo "$file" | cut -d/ -f2)
        case " $(owner "$member") " in
            *" $folder "*) ;;
            *) echo "$member $file" ;;
        esac
    done | sort | uniq -c | awk '{ print $2, $3, $1 }' >"$found"

status=0
# Writes not on the list, or more of them than it allows.
while read -r member file count; do
    allowed=$(awk -v m="$member" -v f="$file" '$1 == m && $2 == f { print $3 }' "$allow")
    if [ -z "$allowed" ]; then
        echo "$file writes e.$member ($count), owned by $(owner "$member"): go through its module"
        status=1
    elif [ "$count" -gt "$allowed" ]; then
        echo "$file writes e.$member $count times, $allowed allowed: go through its module"
        status=1
    elif [ "$count" -lt "$allowed" ]; then
        echo "$file writes e.$member $count times now: lower its entry in $allow from $allowed"
        status=1
    fi
done <"$found"
# Entries for writes that are gone.
grep -v -e '^#' -e '^$' "$allow" | while read -r member file count rest; do
    if ! grep -q "^$member $file " "$found"; then
        echo "$file no longer writes e.$member: remove its entry from $allow"
        exit 1
    fi
done || status=1
total=$(awk '{ n += $3 } END { print n + 0 }' "$found")
if [ $status = 0 ]; then echo "every write to another module's state is on the list ($total left)"; fi
exit $status
