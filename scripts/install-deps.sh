#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs every package the build, the tests and the sample game need, from
# Debian by name. Does nothing when all of them are already there.
#   scripts/install-deps.sh        the desktop build and its tests
#   scripts/install-deps.sh web    and the web build's too (scripts/build-web.sh, scripts/test-web.sh)
set -eu

PACKAGES="
build-essential cmake ninja-build ccache pkg-config
libsdl2-dev libfreetype-dev libfontconfig-dev libjpeg-dev libpng-dev zlib1g-dev liblz4-dev
libimgui-dev
libavformat-dev libavcodec-dev libswresample-dev libswscale-dev libavutil-dev ffmpeg
libfluidsynth-dev fluid-soundfont-gm sox
libspeechd-dev speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
fonts-ipafont-gothic fonts-ipafont-mincho
libgtest-dev libgmock-dev libbenchmark-dev libspng-dev hyperfine time libx11-dev
clang libclang-rt-14-dev
xvfb xauth xdotool x11-apps x11-utils openbox imagemagick
pulseaudio pulseaudio-utils
dpkg-dev debhelper lintian
man-db groff-base desktop-file-utils appstream librsvg2-bin
libwayland-dev sway wtype grim weston util-linux libdecor-0-plugin-1-cairo
"
# The web build: Debian's emscripten (with the acorn its optimiser needs),
# the tools that unpack Debian's source packages, stb's headers for Dear
# ImGui, and Chromium for the browser test (puppeteer-core comes from npm).
WEB_PACKAGES="
emscripten node-acorn dpkg-dev libstb-dev chromium
"
if [ "${1:-}" = web ]; then PACKAGES="$PACKAGES $WEB_PACKAGES"; fi

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
echo "installing:$missing" >&2
$SUDO apt-get update
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
