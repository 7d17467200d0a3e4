#!/bin/sh
# SPDX-License-Identifier: MIT
# The Debian package builds from the tree, lintian finds no error in it, and
# its files, unpacked into a scratch folder (never installed on the machine),
# play the sample game: the player in usr/games finds its modules in the
# package's module folder by itself, with the music heard and the movie shown.
# The programs say the package's version.
# usage: debian_package.sh SOURCE_DIR WORK_DIR
# WORK_DIR holds the build's copy of the tree and is kept, so that ccache
# serves the next run (the compiler flags name the copy's path).
set -eu
source=$1
build_work=$2
. "$(dirname "$0")/script_support.sh"

if ! command -v dpkg-buildpackage > /dev/null || ! command -v lintian > /dev/null; then
    echo "dpkg-buildpackage or lintian is missing (scripts/install-deps.sh installs them)"
    exit 77
fi

# ctest runs other tests beside this one: a few compilers at most.
jobs=$(nproc)
[ "$jobs" -le 4 ] || jobs=4
DEB_BUILD_OPTIONS="parallel=$jobs" "$source/scripts/build-deb.sh" "$work/out" "$build_work" > "$work/build.log" 2>&1 ||
    fail "the package did not build or lintian found errors: $(tail -n 40 "$work/build.log")"
if grep -q "^E: " "$work/build.log"; then fail "lintian errors: $(grep "^E: " "$work/build.log")"; fi
grep "^[WI]: " "$work/build.log" || true

version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
deb=$(find "$work/out" -name "velkora_${version}_*.deb")
[ -n "$deb" ] || fail "no velkora_${version} package in: $(ls "$work/out")"
# The modules are loaded, not linked: their libraries must be named too.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2 libavcodec libfluidsynth; do
    case $depends in
        *"$library"*) ;;
        *) fail "Depends does not name $library: $depends" ;;
    esac
done

dpkg-deb -x "$deb" "$work/root"
usr=$work/root/usr
for program in games/velkora bin/velkarc bin/velkalpha bin/velkpack; do
    [ -x "$usr/$program" ] || fail "the package has no $program"
    said=$("$usr/$program" --version) || fail "$program --version: exit status $?"
    [ "$said" = "$(basename "$program") ${version%-*}" ] || fail "$program --version says '$said', the package is $version"
done
demo=$usr/share/games/velkora/demo
[ -f "$demo/0.txt" ] || fail "the package has no sample game"

# The player's files go to the scratch folder, whoever runs the test.
unset VELKORA_MODULE_DIR
(HOME=$work/home XDG_DATA_HOME=$work/home/data && export HOME XDG_DATA_HOME &&
    plays_sample_game "$usr/games/velkora" "$demo" "$source")
echo "package $(basename "$deb"): lintian without errors; unpacked, the sample game plays with music and movie"
