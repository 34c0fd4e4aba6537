#!/usr/bin/env bash
# The main job on the bundled sample profile.
set -euo pipefail
build=${1:-build}
out="$build/out"
mkdir -p "$out"
"$build/tests/fixtures/round-trip-profile" samples/VellicorSample.icc "$out/VellicorSample adjusted.icm"
