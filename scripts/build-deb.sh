#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian package from this tree, offline, and checks it with lintian.
# usage: scripts/build-deb.sh OUTDIR [WORKDIR]
#
# The build runs in a copy of the tree (its files as git sees them: tracked and
# new ones, not ignored ones such as build folders), so the tree itself stays
# clean. The copy goes into WORKDIR (new, empty, or holding an earlier build's
# copy, which is replaced) and is kept, so that ccache serves the next build:
# the compiler flags name the copy's path. Without WORKDIR a temporary folder
# is used and removed. The .deb files and the build's .changes and .buildinfo
# end in OUTDIR. Fails when the build fails or lintian reports an error (2 for
# a bad command line); lintian's warnings are printed.
set -eu
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 OUTDIR [WORKDIR]" >&2
    exit 2
fi
source=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)

if [ $# = 2 ]; then
    mkdir -p "$2"
    work=$(cd "$2" && pwd)
    # Emptied only of what an earlier build left: a folder named by mistake
    # keeps its files.
    for entry in "$work"/* "$work"/.[!.]*; do
        [ -e "$entry" ] || continue
        case ${entry##*/} in
            velkora-*|velkora_*) ;;
            *) echo "$0: $work holds files of its own; name a new or empty folder" >&2; exit 2 ;;
        esac
    done
    [ "$work" != "$out" ] || { echo "$0: OUTDIR and WORKDIR must differ" >&2; exit 2; }
    rm -rf "$work"/velkora-* "$work"/velkora_*
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi

version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
upstream=${version%-*}
tree=$work/velkora-$upstream
mkdir "$tree"
# OUTDIR and WORKDIR may lie inside the tree: never copied into the copy.
set -- --anchored
for folder in "$out" "$work"; do
    case $folder in "$source"/*) set -- "$@" "--exclude=${folder#"$source"/}" ;; esac
done
if git -C "$source" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    # Files deleted but not yet committed are listed and missing: skipped.
    git -C "$source" ls-files -z --cached --others --exclude-standard |
        (cd "$source" && tar "$@" --null --ignore-failed-read -T - -cf - 2> /dev/null) | tar -xf - -C "$tree"
else
    (cd "$source" && tar "$@" --exclude=.git --exclude='build*' --exclude='obj-*' -cf - .) | tar -xf - -C "$tree"
fi

# debhelper gives the build a home folder of its own, where ccache would start
# empty every time: point it at the caller's cache.
if [ -z "${CCACHE_DIR:-}" ] && command -v ccache > /dev/null; then
    CCACHE_DIR=$(ccache -k cache_dir)
    export CCACHE_DIR
fi
if [ -z "${DEB_BUILD_OPTIONS:-}" ]; then
    DEB_BUILD_OPTIONS="parallel=$(nproc)"
fi
export DEB_BUILD_OPTIONS

(cd "$tree" && dpkg-buildpackage -us -uc -b)

arch=$(dpkg-architecture -qDEB_HOST_ARCH)
changes=velkora_${version}_$arch.changes
# The files the build made are the ones its .changes lists.
made=$(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]* [0-9]* [^ ]* [^ ]* //p' "$work/$changes")
for file in $changes $made; do
    mv "$work/$file" "$out/"
done

echo "lintian $changes:"
lintian --fail-on error "$out/$changes"
for file in $made; do
    case $file in *.deb) echo "built: $out/$file" ;; esac
done
