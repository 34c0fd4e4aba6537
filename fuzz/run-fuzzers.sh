#!/usr/bin/env bash
# run-fuzzers.sh BUILD_DIR SECONDS [HARNESS ...]
# Runs each libFuzzer harness of a -DVELLICOR_FUZZ=ON build over its seed inputs and the
# regression inputs under tests/data, then fuzzes it for SECONDS more. The corpus grows in
# BUILD_DIR/fuzz/corpus; crash inputs land in BUILD_DIR/fuzz/artifacts; logs in
# BUILD_DIR/fuzz/logs. Set FUZZ_NICE=19 to give other work the CPU first.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 BUILD_DIR SECONDS [HARNESS ...]" >&2
    exit 2
fi
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
seconds="$2"
shift 2
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
    harnesses=(fuzz_profile fuzz_measurement_file fuzz_cgats_file fuzz_criteria fuzz_history
        fuzz_cxf_file fuzz_spotread fuzz_report)
fi

work="$build/fuzz"
mkdir -p "$work/seeds" "$work/corpus" "$work/artifacts" "$work/logs"

# Seeds are made afresh each time: the generator and the writer may have changed.
rm -rf "$work/seeds/profile" "$work/seeds/measurement" "$work/seeds/cgats" \
    "$work/seeds/criteria" "$work/seeds/history" "$work/seeds/cxf" "$work/seeds/spotread" \
    "$work/seeds/report"
"$work/make-fuzz-corpus" "$work/seeds/profile" "$work/seeds/measurement"
mkdir -p "$work/seeds/cgats" "$work/seeds/criteria" "$work/seeds/history" "$work/seeds/cxf"
shopt -s nullglob
for f in "$source_dir"/tests/data/*.icc "$source_dir"/tests/data/*.icm; do
    cp "$f" "$work/seeds/profile/"
done
for f in "$source_dir"/tests/data/datafile-*; do
    cp "$f" "$work/seeds/measurement/"
done
for f in "$source_dir"/tests/data/cgats-*; do
    cp "$f" "$work/seeds/cgats/"
done
# The shipped criteria sets, and a history of two checks and a line a killed run left.
cp "$source_dir"/resources/criteria/*.criteria "$work/seeds/criteria/"
printf 'V1\t1700000000\tISO Coated v2\tProofer\tISO 12647-7:2016\tPASS\t0.42\t1.20\tPaper=0.50:3.00:P\t00000000\nV1\t1700000001\tx\n' \
    >"$work/seeds/history/two-lines"
for f in "$source_dir"/tests/data/cxf-*; do
    cp "$f" "$work/seeds/cxf/"
done

# spotread's sentences as the stub prints them, each after a script byte.
mkdir -p "$work/seeds/spotread" "$work/seeds/report"
prompt="Place instrument on spot to be measured,
or hit 'r' to set reference, 's' to save spectrum,
'h' to toggle high res., 'k' to do a calibration
Hit ESC or Q to exit, instrument switch or any other key to take a reading: "
result=" Result is XYZ: 41.234500 42.500000 30.125000, D50 Lab: 71.2 2.1 12.3"
calibrate="Spot read needs a calibration before continuing
Set instrument sensor to calibration position,
 and then hit any key to continue,
 or hit Esc or Q to abort: "
n=0
for text in "$prompt" "$prompt
$result
$prompt" "$calibrate
Calibration complete
$prompt" "$prompt
Spot read failed due to misread (Measurement misread)
Hit Esc or Q to give up, any other key to retry: " \
    "Got fatal error 'Communications failure' (Communication protocol breakdown)"; do
    for script in '\x04' '\x1c' '\x01' '\x02' '\x03'; do
        { printf "$script"; printf '%s' "$text"; } >"$work/seeds/spotread/seed-$n"
        n=$((n + 1))
    done
done

# Reports: two bytes of the profile's length, the profile, a chart.
for profile in "$work/seeds/profile"/*; do
    length=$(stat -c %s "$profile")
    [ "$length" -lt 65536 ] || continue
    for chart in "$source_dir"/tests/data/cgats-characterisation-xyz-lab.txt \
        "$source_dir"/tests/data/cgats-decimal-comma.txt; do
        out="$work/seeds/report/$(basename "$profile")-$(basename "$chart")"
        { printf "\\x$(printf %02x $((length >> 8)))\\x$(printf %02x $((length & 255)))"
          cat "$profile" "$chart"; } >"$out"
    done
done

# The harnesses write and read files; a memory-backed folder keeps the writers' flushes cheap.
scratch_base=/tmp
if [ -w /dev/shm ]; then
    scratch_base=/dev/shm
fi
scratch="$(mktemp -d "$scratch_base/vellicor-fuzz-run.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export VELLICOR_FUZZ_TMPDIR="$scratch"

nice_cmd=()
if [ -n "${FUZZ_NICE:-}" ]; then
    nice_cmd=(nice -n "$FUZZ_NICE")
fi

status=0
for name in "${harnesses[@]}"; do
    case "$name" in
        # 64 KiB holds a 12-point table, one beyond what the engine takes.
        fuzz_profile) seeds="$work/seeds/profile"; dict="$source_dir/fuzz/icc.dict"; max_len=65536 ;;
        fuzz_measurement_file) seeds="$work/seeds/measurement"; dict="$source_dir/fuzz/measurement.dict"; max_len=20000 ;;
        # 64 KiB holds a chart of some thousand patches.
        fuzz_cgats_file) seeds="$work/seeds/cgats"; dict="$source_dir/fuzz/cgats.dict"; max_len=65536 ;;
        fuzz_criteria) seeds="$work/seeds/criteria"; dict="$source_dir/fuzz/criteria.dict"; max_len=8192 ;;
        fuzz_history) seeds="$work/seeds/history"; dict="$source_dir/fuzz/history.dict"; max_len=8192 ;;
        fuzz_cxf_file) seeds="$work/seeds/cxf"; dict="$source_dir/fuzz/cxf.dict"; max_len=65536 ;;
        fuzz_spotread) seeds="$work/seeds/spotread"; dict="$source_dir/fuzz/spotread.dict"; max_len=4096 ;;
        fuzz_report) seeds="$work/seeds/report"; dict="$source_dir/fuzz/cgats.dict"; max_len=80000 ;;
        *) echo "unknown harness $name" >&2; exit 2 ;;
    esac
    corpus="$work/corpus/$name"
    mkdir -p "$corpus"
    log="$work/logs/$name.log"
    # One allocation beyond 64 MB, or one input running beyond 30 s, is a finding.
    options=(-dict="$dict" -artifact_prefix="$work/artifacts/$name-" -malloc_limit_mb=64
             -max_len="$max_len" -rss_limit_mb=2048 -timeout=30 -print_final_stats=1)

    echo "== $name: every seed and regression input"
    if ! "${nice_cmd[@]}" "$build/fuzz/$name" "${options[@]}" -runs=0 "$corpus" "$seeds" \
        >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "== $name: FAILED on a stored input (log: $log)"
        status=1
        continue
    fi
    grep -E '^#[0-9]+.*INITED' "$log" | tail -n 1 || true

    echo "== $name: ${seconds} s of fresh fuzzing"
    if ! "${nice_cmd[@]}" "$build/fuzz/$name" "${options[@]}" -max_total_time="$seconds" \
        "$corpus" "$seeds" >>"$log" 2>&1; then
        tail -n 40 "$log"
        echo "== $name: FAILED (log: $log; input under $work/artifacts)"
        status=1
        continue
    fi
    grep -E '^#[0-9]+.*DONE' "$log" | tail -n 1 || true
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" | tail -n 2 || true
done
exit $status
