#!/usr/bin/env bash
# Runs every command of the command line on the bundled sample and two real printer profiles and
# keeps what each wrote and printed, so that a re-cut can show its outputs did not change:
#   scripts/record-outputs.sh build-before before/ && scripts/record-outputs.sh build after/ &&
#   diff -r before after
# The header's date and the profile ID that hashes it are zeroed; nothing else is touched.
set -uo pipefail
build=${1:?usage: record-outputs.sh BUILD_DIR OUT_DIR}
out=${2:?usage: record-outputs.sh BUILD_DIR OUT_DIR}
cli="$(cd "$build" && pwd)/src/cli/vellicor-cli"
repo=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_STATE_HOME="$work/home/.local/state" XDG_CACHE_HOME="$work/home/.cache" TZ=UTC LC_ALL=C.UTF-8
mkdir -p "$HOME"
unset VELLICOR_INSTRUMENT VELLICOR_SPOTREAD

profiles=(
    "sample=$repo/samples/VellicorSample.icc"
    "gs=/usr/share/color/icc/ghostscript/default_cmyk.icc"
    "isocoated=/usr/share/scribus/profiles/ISOcoated_v2_300_bas.icc"
)
ref=/usr/share/color/argyll/ref

# Runs the command line in the scratch folder; keeps its exit status, output and error text.
run() {
    local name=$1
    shift
    (cd "$work" && "$cli" "$@" >"$out/$name.out" 2>"$out/$name.err")
    echo "$?" >"$out/$name.status"
}

# Keeps a written file with the bytes that hold today's date (and the ID hashing them) zeroed.
keep() {
    local from=$1 name=$2
    [ -f "$from" ] || return 0
    cp "$from" "$out/$name"
    case "$name" in
    *.icc)
        dd if=/dev/zero of="$out/$name" bs=1 seek=24 count=12 conv=notrunc status=none
        dd if=/dev/zero of="$out/$name" bs=1 seek=84 count=16 conv=notrunc status=none
        ;;
    esac
}

for entry in "${profiles[@]}"; do
    p=${entry%%=*}
    icc=${entry#*=}
    [ -f "$icc" ] || { echo "missing $icc" >&2; exit 2; }
    cp "$icc" "$work/$p.icc"
    run "$p-info" info "$p.icc"

    # Measurements made here: the profile itself as the target, a quick-adjusted copy of it as
    # the printer that drifted.
    run "$p-drift" quick --area all --hue red --level 2 --lightness 1 --force "$p.icc" -o "$p-drift.icc"
    # fakeread reads a .ti1: the chart with its type line changed.
    for name in "$p-chart" "$p-chart-printer"; do
        sed '1s/^CTI2/CTI1/' "$ref/ECI2002R.ti2" >"$work/$name.ti1"
    done
    cp "$ref/FograStrip3.ti1" "$work/$p-strip.ti1"
    cp "$ref/FograStrip3.ti1" "$work/$p-strip-printer.ti1"
    (cd "$work" && fakeread "$p.icc" "$p-chart" && fakeread "$p-drift.icc" "$p-chart-printer" &&
        fakeread "$p.icc" "$p-strip" && fakeread "$p-drift.icc" "$p-strip-printer") >/dev/null
    strip=(--target "$p-strip.ti3" --printer "$p-strip-printer.ti3")
    chart=(--target "$p-chart.ti3" --printer "$p-chart-printer.ti3")

    for smooth in --no-smooth --smooth; do
        for b2a in keep follow; do
            for prefs in "--keep-paper-white --ignore-lightness" "--ignore-paper-white --keep-lightness"; do
                tag="$p${smooth}-$b2a-${prefs// /}"
                # shellcheck disable=SC2086
                common=($smooth --b2a "$b2a" $prefs --force)
                for q in "all red 2 1" "bright cyan -3 0" "dark blue 1 -2" "medium yellow 3 3"; do
                    set -- $q
                    run "$tag-quick-$1-$2" quick --area "$1" --hue "$2" --level "$3" --lightness "$4" \
                        "${common[@]}" "$p.icc" -o out.icc
                    keep "$work/out.icc" "$tag-quick-$1-$2.icc"
                    rm -f "$work/out.icc"
                done
                for rows in all 6; do
                    run "$tag-accurate-$rows" accurate "${strip[@]}" --rows "$rows" "${common[@]}" \
                        "$p.icc" -o out.icc
                    keep "$work/out.icc" "$tag-accurate-$rows.icc"
                    rm -f "$work/out.icc"
                    run "$tag-spot-$rows" spot "${strip[@]}" --rows "$rows" --reduce-strong no \
                        "${common[@]}" "$p.icc" -o out.icc
                    keep "$work/out.icc" "$tag-spot-$rows.icc"
                    rm -f "$work/out.icc"
                done
                run "$tag-chart" chart "${chart[@]}" "${common[@]}" "$p.icc" -o out.icc
                keep "$work/out.icc" "$tag-chart.icc"
                rm -f "$work/out.icc"
            done
        done
    done

    run "$p-chart-report" chart "${chart[@]}" --force --report chart.html "$p.icc" -o out.icc
    keep "$work/out.icc" "$p-chart-report.icc"
    keep "$work/chart.html" "$p-chart-report.html"
    run "$p-compare" compare "$p.icc" out.icc
    run "$p-report" report "${strip[@]}" "$p.icc" out.icc -o report.html
    keep "$work/report.html" "$p-report.html"
    run "$p-report-bare" report "$p.icc" "$p-drift.icc" -o report-bare.html
    keep "$work/report-bare.html" "$p-report-bare.html"
    rm -f "$work/out.icc" "$work"/*.html

    run "$p-measurements-data" measurements --to data "$p-strip.ti3" "$p-strip-printer.ti3" -o m.dat
    keep "$work/m.dat" "$p-measurements-data.txt"
    run "$p-measurements-cgats" measurements --to cgats m.dat -o m.txt
    keep "$work/m.txt" "$p-measurements-cgats.txt"
    run "$p-accurate-data" accurate --data m.dat --force "$p.icc" -o out.icc
    keep "$work/out.icc" "$p-accurate-data.icc"
    run "$p-measurements-show" measurements --column printer "$p-strip-printer.ti3"
    rm -f "$work"/m.*
    run "$p-verify" verify --printer "$p-strip-printer.ti3" --profile "$p.icc"
done
run "errors-no-command" 
run "errors-unknown" frobnicate x.icc
run "errors-missing-file" quick --level 1 missing.icc -o x.icc
run "help" --help
run "version" --version
