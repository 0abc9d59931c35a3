#!/bin/sh
# Runs a program on a private X server with a window manager: Xvfb chooses a free display number and
# writes it to a pipe, so parallel runs never race for one. VX_XVFB_ARGS adds server options (-dpi 144).
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/vxxvfb.XXXXXX") || exit 1
mkfifo "$dir/displayfd" || exit 1
# shellcheck disable=SC2086
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset ${VX_XVFB_ARGS:-} 3>"$dir/displayfd" \
    >"$dir/xvfb.log" 2>&1 &
xvfb=$!
# Blocks until the server has its display ready (or exits, which closes the pipe).
read -r num <"$dir/displayfd"
if [ -z "${num:-}" ]; then
    cat "$dir/xvfb.log" >&2
    rm -rf "$dir"
    exit 1
fi
export DISPLAY=":$num"
unset WAYLAND_DISPLAY
export LIBGL_ALWAYS_SOFTWARE=1
# The X, GL and desktop-bus libraries keep allocations for the life of the process.
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
wm=""
if [ "${VX_NO_WM:-0}" != 1 ] && command -v openbox >/dev/null 2>&1; then
    openbox --sm-disable >"$dir/wm.log" 2>&1 &
    wm=$!
fi
"$@"
rc=$?
[ -n "$wm" ] && kill "$wm" 2>/dev/null
kill "$xvfb" 2>/dev/null
wait 2>/dev/null
rm -rf "$dir"
exit $rc
