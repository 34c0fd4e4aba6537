#!/bin/sh
# Runs one test program in a home of its own: HOME, the XDG folders and TMPDIR point into a
# fresh folder that goes when the program ends. So no test reads or writes the user's real
# settings (Qt's, the file dialogs' history, the window's), and tests that ctest runs side by
# side never share a settings file.
set -eu
root=$(mktemp -d "${TMPDIR:-/tmp}/vellicor-test.XXXXXX")
trap 'rm -rf "$root"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
chmod 755 "$root"
mkdir -m 700 "$root/home" "$root/config" "$root/data" "$root/cache" "$root/state" \
    "$root/runtime"
# Like /tmp: tests that become another user must reach their folders there.
mkdir -m 1777 "$root/tmp"
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" \
    XDG_CACHE_HOME="$root/cache" XDG_STATE_HOME="$root/state" XDG_RUNTIME_DIR="$root/runtime" \
    TMPDIR="$root/tmp" VELLICOR_TEST_ROOT="$root"
# The user's choices of instrument and program are theirs, not the tests'.
unset VELLICOR_INSTRUMENT VELLICOR_SPOTREAD
# Not exec: the shell stays to remove the folder afterwards.
status=0
"$@" || status=$?
exit "$status"
