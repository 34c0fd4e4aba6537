#!/usr/bin/env bash
# Whole processes side by side: vellicor-cli against the LittleCMS yardsticks on the same
# generated profiles, output on tmpfs, runs interleaved; medians of CPU (user + sys) and wall.
#
#   bench/speed/run.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR is a Release build configured with -DVELLICOR_BUILD_BENCH=ON (default build-bench).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build-bench}" && pwd)
runs=${2:-9}
cli=$build/src/cli/vellicor-cli
for program in "$cli" "$build/bench/lcms_move_nodes" "$build/bench/lcms_open_save" \
    "$build/bench/make_speed_profiles"; do
    [[ -x $program ]] || { echo "missing $program (build the bench targets)" >&2; exit 2; }
done
scratch=$(mktemp -d "${TMPDIR_FOR_BENCH:-/dev/shm}/vellicor-speed.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$build/bench/make_speed_profiles" "$scratch"

quick=(quick --area all --hue cyan --level +3 --lightness +2 --smooth --force)
# name | profile | our command | the yardstick
cases=(
  "33-pt mft2, quick + smoothing|mft2-33.icc|move"
  "33-pt mAB, quick + smoothing|mAB-33.icc|move"
  "17-pt mft2, quick + smoothing|mft2-17.icc|move"
  "11-pt lut8, whole process|mft1-11.icc|open"
)
python3 - "$scratch" "$runs" "$cli" "$build/bench" "${quick[@]}" -- "${cases[@]}" <<'PY'
import os, statistics, subprocess, sys
scratch, runs, cli, bench = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
rest = sys.argv[5:]
quick = rest[:rest.index("--")]
cases = [c.split("|") for c in rest[rest.index("--") + 1:]]

import time
quiet = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
         (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]

def once(argv):
    # Spawned, not forked: a forked child would be charged for copying this interpreter.
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=quiet)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: " + " ".join(argv))
    return usage.ru_utime + usage.ru_stime, wall

print(f"medians of {runs} runs, ms (CPU = user + sys)")
print(f"{'case':34} {'vellicor CPU':>12} {'wall':>7} {'LittleCMS CPU':>14} {'wall':>7} {'CPU ratio':>9}")
for name, profile, yardstick in cases:
    source = os.path.join(scratch, profile)
    ours = [cli] + quick + [source, "-o", os.path.join(scratch, "out-vellicor.icc")]
    program = "lcms_move_nodes" if yardstick == "move" else "lcms_open_save"
    theirs = [os.path.join(bench, program), source, os.path.join(scratch, "out-lcms.icc")]
    once(ours); once(theirs)  # warm the page cache and the loader
    a, b = [], []
    for _ in range(runs):
        a.append(once(ours))
        b.append(once(theirs))
    cpu_a = statistics.median(x[0] for x in a) * 1000
    wall_a = statistics.median(x[1] for x in a) * 1000
    cpu_b = statistics.median(x[0] for x in b) * 1000
    wall_b = statistics.median(x[1] for x in b) * 1000
    print(f"{name:34} {cpu_a:12.1f} {wall_a:7.1f} {cpu_b:14.1f} {wall_b:7.1f} {cpu_a / cpu_b:9.2f}")
print("yardsticks: lcms_move_nodes (decode, move every node one code, encode, save) for the "
      "corrections; lcms_open_save for the whole process")
PY
