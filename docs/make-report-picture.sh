#!/usr/bin/env bash
# Makes docs/report.png, the report shown in the README: a chart correction of a real profile,
# Debian's ISO Coated v2 (scribus-data), from measurements made here. ArgyllCMS's fakeread
# measures the ECI 2002 chart (argyll-ref) twice: the target through the profile itself, the
# "printer" through a copy that drifts toward red and lighter, as a proof drifts from the press.
# The page is rendered by headless Chromium with the settings of the browser test.
#
#   docs/make-report-picture.sh [BUILD_DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cli=$build/src/cli/vellicor-cli
profile=${PROFILE:-/usr/share/scribus/profiles/ISOcoated_v2_300_bas.icc}
chart=/usr/share/color/argyll/ref/ECI2002.ti2
for tool in "$cli" fakeread chromium; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -r "$profile" ] || { echo "missing: $profile (scribus-data)" >&2; exit 1; }
[ -r "$chart" ] || { echo "missing: $chart (argyll-ref)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$profile" "$work/ISO Coated v2.icc"
"$cli" quick --area all --hue red --level +2 --lightness +1 "$work/ISO Coated v2.icc" \
    -o "$work/drifted.icc" >/dev/null
# fakeread reads a .ti1: the chart with its type line changed.
sed '1s/^CTI2/CTI1/' "$chart" >"$work/target.ti1"
cp "$work/target.ti1" "$work/printer.ti1"
(cd "$work" && fakeread "ISO Coated v2.icc" target >/dev/null &&
    fakeread drifted.icc printer >/dev/null)

"$cli" chart --target "$work/target.ti3" --printer "$work/printer.ti3" "$work/ISO Coated v2.icc" \
    -o "$work/ISO Coated v2 adjusted.icc" --report "$work/report.html"
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run \
    --force-color-profile=srgb --force-device-scale-factor=1 \
    --user-data-dir="$work/chromium-profile" --window-size=748,1800 \
    --screenshot="$root/docs/report.png" "file://$work/report.html" >/dev/null 2>&1
echo "$root/docs/report.png"
