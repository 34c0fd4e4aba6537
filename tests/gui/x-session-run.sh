#!/bin/sh
# Runs one window test under an X server and a window manager of its own: Xvfb on a display
# number it picks itself (-displayfd), Openbox on it, then the test with DISPLAY pointing there.
# Stacking and placement are the window manager's doing, which the offscreen platform cannot
# show. Both go when the test ends. Usage: x-session-run.sh [--screen WxH] PROGRAM [ARGS...]
# Meant to run inside isolated-run.sh, so Openbox's files land in the test's own home.
# Exits 77 (ctest's SKIP_RETURN_CODE) when Xvfb or Openbox is not installed.
set -eu
for program in Xvfb openbox; do
    if ! command -v "$program" >/dev/null 2>&1; then
        echo "x-session-run: $program is not installed (scripts/install-deps.sh): skipped" >&2
        exit 77
    fi
done
screen=1024x768
if [ "${1:-}" = "--screen" ]; then
    screen=$2
    shift 2
fi
# How long the X server and the window manager may take to come up before it is a hang.
guard_s=60

dir=$(mktemp -d "${TMPDIR:-/tmp}/x-session.XXXXXX")
xvfb_pid=
wm_pid=
stop() {
    if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; wait "$wm_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$dir"
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Xvfb writes the display number it took to the pipe once it accepts connections; the read
# waits for exactly that (or for Xvfb's end, which closes the pipe with nothing written).
mkfifo "$dir/displayfd"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$dir/displayfd" \
    >"$dir/xvfb.log" 2>&1 &
xvfb_pid=$!
number=
read -r number <"$dir/displayfd" || true
if [ -z "$number" ]; then
    echo "x-session-run: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
fi
DISPLAY=":$number"
export DISPLAY
unset WAYLAND_DISPLAY

openbox --sm-disable >"$dir/openbox.log" 2>&1 &
wm_pid=$!
# The window manager is ready once it names itself on the root window (_NET_SUPPORTING_WM_CHECK)
# and that window carries its name: from then on it manages every window that maps.
ready() {
    check=$(xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
    [ -n "$check" ] && xprop -id "$check" -notype _NET_WM_NAME 2>/dev/null | grep -q '"Openbox"'
}
start=$(date +%s)
until ready; do
    if ! kill -0 "$wm_pid" 2>/dev/null || [ $(($(date +%s) - start)) -ge "$guard_s" ]; then
        echo "x-session-run: the window manager did not come up:" >&2
        cat "$dir/openbox.log" >&2
        exit 1
    fi
    sleep 0.05  # the interval between looks, not a wait for anything in particular
done

status=0
"$@" || status=$?
exit "$status"
