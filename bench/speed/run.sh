#!/usr/bin/env bash
# Whole processes side by side, as a user meets them: vellicor-cli against the LittleCMS
# yardsticks on the same generated profiles, output on tmpfs, the two programs in turn (ours,
# the peer, ours, ...) so that a drift in the machine's speed reaches both; medians of CPU
# (user + sys), wall and peak resident memory, and the median of the pair-by-pair CPU ratios.
#
#   bench/speed/run.sh [BUILD_DIR]
#
# BUILD_DIR (default build-bench) holds a build with the benchmarks on, for figures comparable
# from run to run a Release one:
#   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELLICOR_BUILD_TESTS=OFF \
#       -DVELLICOR_BUILD_GUI=OFF && cmake --build build-bench --target vellicor-cli \
#       whole_process make_speed_profiles lcms_move_nodes lcms_open_save
#
# Each case runs twice over:
#   straight  each run right after another, the way a benchmark loop sees the program;
#   paused    each run after SPEED_PAUSE seconds idle, the way a user running it now and then
#             does. This machine's host takes back the memory a guest has freed within one to
#             two seconds, so a process started after a pause pays the host again for every
#             page it touches first, as system time; one started at once reuses pages the last
#             run just freed. (On a 33-point profile runs 1 s apart paid 30-70 ms of system
#             time, runs 1.25 s apart or more 100-220 ms.) 3 s is clearly past that point and
#             short enough to repeat.
#
# The kernel splits a process's CPU time into user and system by the ticks it saw, so the split
# of a run of a few milliseconds is coarse; their sum, the CPU figure, is exact.
#
# Environment: SPEED_RUNS runs of each program per case and way (default 5: about three
# minutes in all), SPEED_PAUSE seconds (default 3), TMPDIR_FOR_BENCH the scratch folder's
# parent (default /dev/shm, so that writing the output costs no disk).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build-bench}" && pwd)
runs=${SPEED_RUNS:-5}
pause=${SPEED_PAUSE:-3}
cli=$build/src/cli/vellicor-cli
for program in "$cli" "$build/bench/lcms_move_nodes" "$build/bench/lcms_open_save" \
    "$build/bench/make_speed_profiles" "$build/bench/whole_process"; do
    [[ -x $program ]] || { echo "missing $program (build the bench targets)" >&2; exit 2; }
done
scratch=$(mktemp -d "${TMPDIR_FOR_BENCH:-/dev/shm}/vellicor-speed.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$build/bench/make_speed_profiles" "$scratch"

build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt" 2>/dev/null)
python3 - "$scratch" "$runs" "$pause" "$cli" "$build/bench" "${build_type:-unknown}" <<'PY'
import os, statistics, subprocess, sys, time

scratch, runs, pause, cli, bench, build_type = sys.argv[1], int(sys.argv[2]), \
    float(sys.argv[3]), sys.argv[4], sys.argv[5], sys.argv[6]
at = lambda name: os.path.join(scratch, name)
quick = [cli, "quick", "--area", "all", "--hue", "cyan", "--level", "+3", "--lightness", "+2",
         "--smooth", "--force"]
move = os.path.join(bench, "lcms_move_nodes")
open_save = os.path.join(bench, "lcms_open_save")


def once(argv):
    """CPU s, wall s, peak resident KiB of one whole run of argv."""
    done = subprocess.run([os.path.join(bench, "whole_process")] + argv, capture_output=True,
                          text=True)
    figures = done.stdout.split()
    if done.returncode != 0 or len(figures) != 5 or figures[4] != "0":
        sys.exit("failed: " + " ".join(argv) + "\n" + done.stderr)
    user, system, wall, peak = (int(x) for x in figures[:4])
    return {"cpu": (user + system) / 1e6, "sys": system / 1e6, "wall": wall / 1e6, "peak": peak}


# The adjusted profile the report compares with its original.
once(quick + [at("mft2-33.icc"), "-o", at("adjusted-33.icc")])

# name, profile (its size is the memory yardstick), our command, the peer, goals: CPU ratio,
# our wall in s, our peak memory in multiples of the profile.
cases = [
    ("11-pt lut8 quick + smoothing", "mft1-11.icc",
     quick + [at("mft1-11.icc"), "-o", at("out.icc")],
     [open_save, at("mft1-11.icc"), at("peer.icc")], 1.5, None, None),
    ("33-pt lut16 quick + smoothing", "mft2-33.icc",
     quick + [at("mft2-33.icc"), "-o", at("out.icc")],
     [move, at("mft2-33.icc"), at("peer.icc")], 0.35, 0.5, 3.0),
    ("33-pt lutAtoB quick + smoothing", "mAB-33.icc",
     quick + [at("mAB-33.icc"), "-o", at("out.icc")],
     [move, at("mAB-33.icc"), at("peer.icc")], 0.35, 0.5, 3.0),
    ("33-pt lut16 chart, 1296 patches", "mft2-33.icc",
     [cli, "chart", "--force", "--target", at("target.ti3"), "--printer", at("printer.ti3"),
      at("mft2-33.icc"), "-o", at("out.icc")],
     [move, at("mft2-33.icc"), at("peer.icc")], None, None, 3.0),
    ("33-pt lut16 report", "mft2-33.icc",
     [cli, "report", "--force", at("mft2-33.icc"), at("adjusted-33.icc"), "-o", at("page.html")],
     [move, at("mft2-33.icc"), at("peer.icc")], None, None, 4.0),
]


def goal(text, value, bound):
    if bound is None:
        return ""
    return f"{text} {bound:g}{'x' if text != 'wall' else ' s'} {'met' if value <= bound else 'MISSED'}"


def med(samples, key):
    return statistics.median(s[key] for s in samples)


def load():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


print(f"{build_type} build; {os.cpu_count()} processors, load average {load()} at the start")
print(f"medians of {runs} runs of each; CPU = user + sys in ms (sys in brackets); peak = peak "
      f"resident MiB and its multiple of the profile's size; ratio = median of the pair-by-pair "
      f"CPU ratios [min-max]; paused = each run after {pause:g} s idle")
header = (f"{'case':32} {'way':8} | {'CPU':>13} {'wall':>7} {'peak':>13} | "
          f"{'peer CPU':>13} {'wall':>7} {'peak':>13} | {'ratio':>17} | goals")
print(header)
print("-" * len(header))
for name, profile, ours, theirs, cpu_goal, wall_goal, peak_goal in cases:
    size = os.path.getsize(at(profile)) / 1024  # KiB, as the peaks are
    once(ours); once(theirs)  # the page cache and the loader warm
    for way in ("straight", "paused"):
        a, b = [], []
        for _ in range(runs):
            if way == "paused":
                time.sleep(pause)
            a.append(once(ours))
            if way == "paused":
                time.sleep(pause)
            b.append(once(theirs))
        ratios = [x["cpu"] / y["cpu"] for x, y in zip(a, b)]
        ratio = statistics.median(ratios)
        cells = []
        for s in (a, b):
            cells.append(f"{med(s, 'cpu') * 1000:7.1f} ({med(s, 'sys') * 1000:4.0f}) "
                         f"{med(s, 'wall') * 1000:7.1f} "
                         f"{med(s, 'peak') / 1024:6.1f} {med(s, 'peak') / size:5.2f}x")
        goals = [goal("CPU <=", ratio, cpu_goal), goal("wall", med(a, "wall"), wall_goal),
                 goal("peak <=", med(a, "peak") / size, peak_goal)]
        print(f"{name:32} {way:8} | {cells[0]} | {cells[1]} | "
              f"{ratio:5.2f} [{min(ratios):4.2f}-{max(ratios):4.2f}] | "
              + "; ".join(g for g in goals if g))
    print(f"{'':32} {'':8}   profile {size / 1024:.2f} MiB; peer: {os.path.basename(theirs[0])}")
print(f"load average {load()} at the end (the ratios hold better than the times on a busy "
      "machine)")
print("peers: lcms_open_save opens the profile and saves it again; lcms_move_nodes decodes each "
      "A2B table, moves every node by one code, encodes it and saves the profile")
PY
