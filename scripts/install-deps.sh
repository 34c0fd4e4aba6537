#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
set -euo pipefail

# What `make run` needs: the program, the command line and the window.
packages=(
    cmake make g++ pkg-config
    liblcms2-dev   # run time: CIEDE2000 for the colour library, CGATS / IT8 / .ti3 files for
                   # the measurements; in the tests, the independent ICC reader
    libexpat1-dev  # run time: the XML parser that reads CxF3 measurement files
    qt6-base-dev   # the window: Qt Widgets, and Qt Test for its tests
    qt6-svg-dev    # the window's preview shows the report's SVG pictures
    fonts-dejavu-core        # the window's sans; without a font every glyph is a box
    fonts-ipaexfont-gothic   # full-width parentheses and Japanese names, which DejaVu lacks
)
# What the tests, benchmarks and fuzzers add; `install-deps.sh run` leaves them out.
if [ "${1:-all}" != "run" ]; then
    packages+=(
        libgtest-dev libgmock-dev libbenchmark-dev
        libgs-common   # real CMYK printer profiles for the tests, read from their installed path:
                       # Ghostscript's default_cmyk.icc (lut16, shared tables) and ps_cmyk.icc (XYZ)
        scribus-data   # ISO Coated v2 (lut16 with shaped curves), for the same tests
        clang libclang-rt-dev   # the sanitizer build and the fuzz harnesses (libFuzzer's runtime)
        argyll       # .ti3 files made at test time (fakeread) and an independent reader of what
                     # we write (colverify)
        argyll-ref   # ArgyllCMS's chart definitions (ECI2002.ti2, FograStrip*.ti2) for those tests
        chromium     # the report page checked as a reader sees it: headless Chromium renders it
                     # for the browser test and for docs/report.png
        python3      # bench/speed/run.sh: runs the whole-process comparison and takes medians
        linux-perf   # bench/speed/profile.sh: where a whole run's time goes, kernel included
        xvfb openbox # a real X server and window manager for the window test of stacking and
                     # placement (tests/gui/x-session-run.sh), which offscreen cannot show
        x11-utils    # xprop and xwininfo: that test reads the window manager's stacking order
                     # and the windows' frames from the X server
        xdotool      # that test's clicks go through the X server, where the window manager
                     # sees them and raises the window clicked, as it does a user's
    )
fi

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    if [ "$status" != "install ok installed" ]; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
