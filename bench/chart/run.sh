#!/bin/sh
# Closed-loop benchmark of chart mode against ArgyllCMS refine, from one command:
#   bench/chart/run.sh [BUILD_DIR [--fit NAME=VALUE,...]]   (default: build; vellicor-cli is
#   built there if needed). --fit runs our passes with those chart fit parameters
#   (work/ChartFitParameters.h) through bench's chart_fit, built with VELLICOR_BUILD_BENCH.
# Press: ISO Coated v2 (scribus-data); proofer: the same profile; chart: ArgyllCMS's ECI2002
# (argyll-ref); peer: refine (argyll). Prints mean / 95th percentile / max delta E00 per drift
# (and per pair of papers: the same, or a proof on its own paper, corrected with the relative
# aim) before, after pass 1 and pass 2, the floor and the exact-inverse bound, and the time of each
# pass, with a 33-point profile timed on the same chart; then the same drifts through a proofer
# of wider gamut, and a proofer of smaller gamut (both made from the press profile at run time),
# ours without and with --proofer, refine given it as its output device (CHART_LOOP_DRIFT=wide
# or =small runs that proofer alone). VELLICOR_NO_REFINE=1 leaves refine out.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
[ $# -gt 0 ] && shift
fit=""
if [ "${1:-}" = --fit ]; then
    fit=${2:?--fit needs NAME=VALUE,...}
    cmake --build "$build" --target chart_fit >/dev/null
fi
press=/usr/share/scribus/profiles/ISOcoated_v2_300_bas.icc
chart=/usr/share/color/argyll/ref/ECI2002.ti2
for need in "$press" "$chart"; do
    [ -f "$need" ] || { echo "missing $need (scribus-data, argyll-ref)" >&2; exit 1; }
done
cmake --build "$build" --target vellicor-cli make-test-profile >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c++ -std=c++20 -O2 -o "$work/chart_loop" "$here/ChartLoop.cpp" $(pkg-config --cflags --libs lcms2)
"$build/tests/fixtures/make-test-profile" "$work/large.icc" --grid 33 --lut16 >/dev/null
refine=""
[ "${VELLICOR_NO_REFINE:-0}" = 1 ] && refine="--no-refine"
"$work/chart_loop" --cli "$build/src/cli/vellicor-cli" --press "$press" --proofer "$press" \
    --chart "$chart" --work "$work" --large "$work/large.icc" $refine \
    ${fit:+--fit "$fit" --fit-tool "$build/bench/chart_fit"}
