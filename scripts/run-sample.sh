#!/usr/bin/env bash
# The main job on the bundled sample profile: a visible quick-mode adjustment.
set -euo pipefail
build=${1:-build}
out="$build/out"
mkdir -p "$out"
"$build/src/cli/vellicor-cli" info samples/VellicorSample.icc
echo
"$build/src/cli/vellicor-cli" quick --area all --hue red --level +2 --lightness +1 --force \
    samples/VellicorSample.icc -o "$out/VellicorSample adjusted.icm"
echo
echo "Open the window: $build/src/gui/vellicor"
