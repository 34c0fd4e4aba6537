#!/usr/bin/env bash
# Makes docs/report.png, the report shown in the README: a spot correction of a real profile,
# Debian's ISO Coated v2 (scribus-data), from measurements made here. The targets are the
# profile's own colours for each spot (ArgyllCMS's xicclu reads them); the "printer" column is
# a press that drifts from them, as a real one does. The page is rendered by headless Chromium
# with the settings of the browser test.
#
#   docs/make-report-picture.sh [BUILD_DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cli=$build/src/cli/vellicor-cli
profile=${PROFILE:-/usr/share/scribus/profiles/ISOcoated_v2_300_bas.icc}
for tool in "$cli" xicclu chromium; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -r "$profile" ] || { echo "missing: $profile (scribus-data)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# C M Y K, then the press's drift from the target in L*, a*, b*.
spots=(
    "0 100 100 0   1.5 -4.0  2.0"
    "100 0 0 0     1.0  2.0  3.0"
    "0 60 80 0     1.0 -3.0  2.5"
    "20 45 55 5   -1.0 -3.0  1.0"
    "60 40 40 20  -1.0  1.0  3.0"
    "100 80 0 0    2.0  2.0  4.0"
)
data=$work/spots.txt
{
    printf '%% VARNO Vellicor Ver 1.0\n%% labRev\t1\t0\n%% pointRev\t1\t%d\n' "${#spots[@]}"
    for spot in "${spots[@]}"; do
        read -r c m y k dl da db <<<"$spot"
        read -r l a b < <(echo "$c $m $y $k" | xicclu -s100 -ff -ir -pl "$profile" |
            sed -n 's/.*-> Lut -> \([-0-9.]*\) \([-0-9.]*\) \([-0-9.]*\) \[Lab\].*/\1 \2 \3/p')
        awk -v c="$c" -v m="$m" -v y="$y" -v k="$k" -v l="$l" -v a="$a" -v b="$b" \
            -v dl="$dl" -v da="$da" -v db="$db" 'BEGIN {
                printf "%d\t%d\t%d\t%d\t%f\t%f\t%f\t%f\t%f\t%f\n",
                       c, m, y, k, l, a, b, l + dl, a + da, b + db }'
    done
} >"$data"

cp "$profile" "$work/ISO Coated v2.icc"
"$cli" spot --data "$data" --reduce-strong no "$work/ISO Coated v2.icc" \
    -o "$work/ISO Coated v2 adjusted.icc" --report "$work/report.html"
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run \
    --force-color-profile=srgb --force-device-scale-factor=1 \
    --user-data-dir="$work/chromium-profile" --window-size=748,1800 \
    --screenshot="$root/docs/report.png" "file://$work/report.html" >/dev/null 2>&1
echo "$root/docs/report.png"
