#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a command on a private virtual X display (1024x768, 24 bits, or the
# size in VELK_XVFB_SCREEN, e.g. 1920x1440x24) and stops the display
# afterwards. Exit 77 (skipped) when Xvfb is missing. The
# display is not reset between clients: each test makes and ends its own.
# VELK_XVFB_WM names a window manager to run on the display (frames round
# the windows); exit 77 when it is not installed.
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "Xvfb is not installed: window tests skipped"
    exit 77
fi
wm="${VELK_XVFB_WM:-}"
if [ -n "$wm" ] && ! command -v "$wm" >/dev/null 2>&1; then
    echo "$wm is not installed: window tests skipped"
    exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 "${VELK_XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset 3>"$dir/display" >"$dir/log" 2>&1 &
xvfb=$!
tries=0
while [ ! -s "$dir/display" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 200 ] || ! kill -0 $xvfb 2>/dev/null; then
        echo "Xvfb did not start:"
        cat "$dir/log"
        kill $xvfb 2>/dev/null
        exit 1
    fi
    sleep 0.05
done
DISPLAY=":$(head -n 1 "$dir/display")"
export DISPLAY
unset WAYLAND_DISPLAY
wmpid=""
if [ -n "$wm" ]; then
    "$wm" >"$dir/wm-log" 2>&1 &
    wmpid=$!
    # The manager is up once it owns the display's manager selection.
    tries=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
        tries=$((tries + 1))
        if [ $tries -gt 200 ] || ! kill -0 $wmpid 2>/dev/null; then
            echo "$wm did not start:"
            cat "$dir/wm-log"
            kill $wmpid $xvfb 2>/dev/null
            exit 1
        fi
        sleep 0.05
    done
fi
"$@"
rc=$?
if [ -n "$wmpid" ]; then
    kill $wmpid
    wait $wmpid 2>/dev/null
fi
kill $xvfb
wait $xvfb 2>/dev/null
exit $rc
