#!/bin/sh
# B2A tables following the corrected A2B tables, from one command:
#   bench/b2a/run.sh [BUILD_DIR]        (default: build; vellicor-cli is built there if needed)
# On ISO Coated v2 (scribus-data) and Ghostscript's default_cmyk.icc (libgs-common), after a
# quick adjustment (Red +2, lightness +1) and after a spot adjustment of three colours, prints
# per A2B/B2A pair the round trips, total ink, K and roughness (see B2ARoundTrip.cpp) of the
# original, the adjusted profile with its B2A kept and with it followed, and the CPU seconds of
# each vellicor-cli run. ArgyllCMS revfix (B2A1 only, same K as the existing table) is run on
# the kept profile beside it; it takes minutes per profile: VELLICOR_NO_REVFIX=1 leaves it out.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target vellicor-cli >/dev/null
cli=$build/src/cli/vellicor-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c++ -std=c++20 -O2 -o "$work/b2a_round_trip" "$here/B2ARoundTrip.cpp" $(pkg-config --cflags --libs lcms2)

# CPU seconds (user + system) of a command, its output to $work/log.
cpu() {
    /usr/bin/time -f "%U %S" -o "$work/time" "$@" >"$work/log" 2>&1 ||
        { cat "$work/log" >&2; exit 1; }
    awk '{ printf "%.2f", $1 + $2 }' "$work/time"
}

for profile in /usr/share/scribus/profiles/ISOcoated_v2_300_bas.icc \
               /usr/share/color/icc/ghostscript/default_cmyk.icc; do
    if [ ! -f "$profile" ]; then
        echo "missing $profile (scribus-data, libgs-common)" >&2
        continue
    fi
    name=$(basename "$profile" .icc)
    "$work/b2a_round_trip" spots "$profile" "$work/$name-spots.txt"
    for adjustment in quick spot; do
        case $adjustment in
            quick) set -- quick --hue red --level +2 --lightness +1 ;;
            spot) set -- spot --data "$work/$name-spots.txt" --reduce-strong yes ;;
        esac
        keep=$work/$name-$adjustment-keep.icm
        follow=$work/$name-$adjustment-follow.icm
        keepCpu=$(cpu "$cli" "$@" "$profile" -o "$keep")
        followCpu=$(cpu "$cli" "$@" --b2a follow "$profile" -o "$follow")
        echo "== $name, $adjustment: vellicor-cli CPU s: keep $keepCpu, follow $followCpu"
        grep '^B2A' "$work/log" || true
        set -- original="$profile" keep="$keep" follow="$follow"
        if [ "${VELLICOR_NO_REVFIX:-0}" != 1 ]; then
            revfix=$work/$name-$adjustment-revfix.icm
            revfixCpu=$(cpu revfix -1 "$keep" "$revfix")
            echo "   revfix -1 CPU s: $revfixCpu"
            set -- "$@" revfix="$revfix"
        fi
        "$work/b2a_round_trip" measure "$profile" "$@"
    done
done
