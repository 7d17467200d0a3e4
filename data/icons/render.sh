#!/bin/sh
# SPDX-License-Identifier: MIT
# Renders the 256 px icon from the scalable one (rsvg-convert, Debian's
# librsvg2-bin); run it after a change to the SVG and commit both files.
set -eu
cd "$(dirname "$0")"
rsvg-convert --width 256 --height 256 --output io.github.velkora.Velkora.png io.github.velkora.Velkora.svg
