#!/usr/bin/env bash
# Makes docs/report.png, the report shown in the README: the picture the browser test keeps of
# a chart correction of a real profile (Debian's ISO Coated v2, from scribus-data, with the
# ECI 2002 chart of argyll-ref measured by ArgyllCMS's fakeread), rendered by headless
# Chromium. The test says how the measurements are made.
#
#   docs/make-report-picture.sh [BUILD_DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
test=$build/tests/browser/browser_report
[ -x "$test" ] || { echo "missing: $test (build the tests first)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$test" "$work" --gtest_filter='*ChartCorrectionOfARealProfile*' >"$work/log" 2>&1 ||
    { cat "$work/log" >&2; exit 1; }
[ -f "$work/chart-report.png" ] || { cat "$work/log" >&2; echo "the test made no picture" >&2; exit 1; }
cp "$work/chart-report.png" "$root/docs/report.png"
echo "$root/docs/report.png"
