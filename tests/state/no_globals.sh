#!/bin/sh
# SPDX-License-Identifier: MIT
# Fails when a library of the engine holds a variable at namespace scope
# that is not a constant: the engine's state lives in `Engine`, so that a
# fresh engine is a fresh game and a saved game can gather all of it.
#
# nm shows data and bss symbols (types b, B, d, D). Constant tables that
# hold pointers are relocated, so they appear as data too; our constants are
# named kSomething. Function-local statics (their names hold ")::") are
# one-time constants built on first use and are reviewed as such; the
# sanitizers add their own markers (__odr_asan...).
# usage: no_globals.sh LIBRARY...
set -eu
found=$(nm -C --defined-only "$@" 2>/dev/null |
    awk '$2 ~ /^[bBdD]$/ { $1 = ""; $2 = ""; sub(/^  /, ""); print }' |
    grep -v -e '^guard variable for ' -e '^__odr_asan' -e '^typeinfo ' -e '^vtable for ' -e ')::' -e '^std::__ioinit$' |
    grep -v -E '(^|::)k[A-Z][A-Za-z0-9]*$' |
    sort -u || true)
if [ -n "$found" ]; then
    echo "mutable state at namespace scope:"
    echo "$found"
    exit 1
fi
echo "no mutable state at namespace scope in: $*"
