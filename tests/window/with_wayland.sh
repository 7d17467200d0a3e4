#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a command under a private headless Wayland compositor and stops the
# compositor afterwards: with_wayland.sh COMPOSITOR COMMAND...
#   sway     a tiling compositor with an input seat (keys come from wtype, the
#            pointer from velk_wayland_pointer) and one 1280x800 output;
#            the window fills it, without a frame.
#   weston   a compositor without an input seat.
# WAYLAND_DISPLAY, XDG_RUNTIME_DIR and SDL_VIDEODRIVER=wayland are set for
# the command; DISPLAY is unset. Exit 77 (skipped) when the compositor or a
# tool the tests need is missing.
compositor=$1
shift
case "$compositor" in
    sway) tools="sway swaymsg wtype grim" ;;
    weston) tools="weston" ;;
    *) echo "with_wayland.sh: unknown compositor $compositor"; exit 2 ;;
esac
for tool in $tools; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed: Wayland window tests skipped"
        exit 77
    fi
done
dir=$(mktemp -d)
run="$dir/run"
mkdir -m 700 "$run"
trap 'rm -rf "$dir"' EXIT
unset DISPLAY WAYLAND_DISPLAY
export XDG_RUNTIME_DIR="$run"

if [ "$compositor" = sway ]; then
    # sway refuses to run as root: as root it runs as nobody, and the tests
    # (root) still reach its socket.
    as=""
    if [ "$(id -u)" = 0 ]; then
        if ! command -v setpriv >/dev/null 2>&1; then
            echo "setpriv is not installed: Wayland window tests skipped"
            exit 77
        fi
        chmod 711 "$dir"
        chown 65534:65534 "$run"
        as="setpriv --reuid=65534 --regid=65534 --clear-groups"
    fi
    cat >"$dir/config" <<'EOF'
output HEADLESS-1 resolution 1280x800
default_border none
default_floating_border none
xwayland disable
EOF
    HOME="$dir" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        $as sway -c "$dir/config" >"$dir/log" 2>&1 &
else
    weston --backend=headless-backend.so --socket=wayland-1 --no-config --idle-time=0 >"$dir/log" 2>&1 &
fi
server=$!

# Up once its socket is there (and, for sway, once it answers on its own).
ready() {
    socket=$(cd "$run" && ls -d wayland-[0-9]* 2>/dev/null | grep -v lock | head -n 1)
    [ -n "$socket" ] && [ -S "$run/$socket" ] || return 1
    [ "$compositor" != sway ] && return 0
    SWAYSOCK=$(ls "$run"/sway-ipc.*.sock 2>/dev/null | head -n 1)
    [ -n "$SWAYSOCK" ] && swaymsg -s "$SWAYSOCK" -t get_version >/dev/null 2>&1
}
tries=0
until ready; do
    tries=$((tries + 1))
    if [ $tries -gt 200 ] || ! kill -0 $server 2>/dev/null; then
        echo "$compositor did not start:"
        cat "$dir/log"
        kill $server 2>/dev/null
        exit 1
    fi
    sleep 0.05
done
export WAYLAND_DISPLAY="$socket" SDL_VIDEODRIVER=wayland
[ "$compositor" = sway ] && export SWAYSOCK
"$@"
rc=$?
kill $server
wait $server 2>/dev/null
exit $rc
