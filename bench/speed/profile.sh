#!/usr/bin/env bash
# Where a whole run's time goes: samples one case of the speed comparison with perf over many
# runs and sorts the samples into the process's start (exec; the loader mapping libraries and
# relocating), first-touch page faults (2 MiB pages, 4 KiB pages, file-backed pages, each with
# the function that touched the page), the kernel's file and mapping work, and the program's
# own functions by self time; then the loader's own count of its relocations.
#
#   bench/speed/profile.sh [BUILD_DIR] [CASE]
#
# BUILD_DIR as for run.sh (default build-bench). CASE: 11 (default), the 11-point lut8 quick +
# smoothing; 11-lut16, the same on an 11-point lut16 table; 33, the 33-point lut16.
# PROFILE_RUNS runs (default 300, or 5 for 33); PROFILE_PAUSE seconds idle before each run
# (default 0; 3 to see a run as a user meets it, see run.sh). Kernel samples need root or
# kernel.perf_event_paranoid at most 1. Sampling at 20 kHz slows each run by about a sixth:
# read the shares, and the times only against each other.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build-bench}" && pwd)
case=${2:-11}
cli=$build/src/cli/vellicor-cli
command -v perf >/dev/null || { echo "needs perf (Debian: linux-perf)" >&2; exit 2; }
[[ -x $cli && -x $build/bench/make_speed_profiles ]] ||
    { echo "missing $cli or make_speed_profiles (build the bench targets)" >&2; exit 2; }
case $case in
    11) profile=mft1-11.icc runs=${PROFILE_RUNS:-300} ;;
    11-lut16) profile=mft2-11.icc runs=${PROFILE_RUNS:-300} ;;
    33) profile=mft2-33.icc runs=${PROFILE_RUNS:-5} ;;
    *) echo "CASE is 11, 11-lut16 or 33" >&2; exit 2 ;;
esac
pause=${PROFILE_PAUSE:-0}
scratch=$(mktemp -d "${TMPDIR_FOR_BENCH:-/dev/shm}/vellicor-profile.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$build/bench/make_speed_profiles" "$scratch"
run=("$cli" quick --area all --hue cyan --level +3 --lightness +2 --smooth --force
    "$scratch/$profile" -o "$scratch/out.icc")
"${run[@]}" >/dev/null  # the page cache warm
rate=20000
perf record -q -g -e cpu-clock -F $rate -o "$scratch/perf.data" -- \
    bash -c 'for ((i = 0; i < '"$runs"'; ++i)); do sleep '"$pause"'; "$@" >/dev/null; done' \
    run "${run[@]}" 2>/dev/null
perf script -i "$scratch/perf.data" --comm vellicor-cli -F ip,sym,dso 2>/dev/null \
    >"$scratch/samples.txt"
echo "$case ($profile): $runs runs, ${pause} s idle before each"
python3 - "$scratch/samples.txt" "$runs" "$rate" <<'PY'
import collections, re, sys

runs, rate = int(sys.argv[2]), float(sys.argv[3])
kinds, touched, own = collections.Counter(), collections.Counter(), collections.Counter()


def short(symbol):
    # Template arguments and parameter lists make the names unreadable in a column.
    symbol = symbol.replace("(anonymous namespace)::", "")
    while True:
        shorter = re.sub(r"<[^<>]*>", "", symbol)
        if shorter == symbol:
            break
        symbol = shorter
    return re.sub(r"\(.*", "", symbol)[:64]


for sample in open(sys.argv[1]).read().split("\n\n"):
    frames = []
    for line in sample.strip().splitlines():
        m = re.match(r"\s*\S+ (.*) \((.*)\)$", line)
        if m:
            frames.append((m.group(1), m.group(2)))
    if not frames:
        continue
    kernel = " ".join(s for s, dso in frames if "kernel" in dso)
    user = [(s, dso) for s, dso in frames if "kernel" not in dso]
    leaf = user[0] if user else ("[unknown]", "")
    toucher = "the loader" if "ld-linux" in leaf[1] else short(leaf[0])
    if not kernel:
        if "ld-linux" in leaf[1]:
            kind = "start: the loader (mapping, symbol look-up, relocation)"
        else:
            kind = "user code"
            own[short(leaf[0])] += 1
    elif "execve" in kernel:
        kind = "start: exec"
    elif "exc_page_fault" in kernel:
        if "vma_alloc_anon_folio_pmd" in kernel:
            size = "2 MiB pages (zeroed whole)"
        elif re.search(r"filemap|do_read_fault|do_cow_fault|next_uptodate", kernel):
            size = "file-backed pages (code, read-only data, relocated data)"
        else:
            size = "4 KiB anonymous pages"
        kind = "first-touch page faults: " + size
        touched[(size, toucher)] += 1
    elif re.search(r"do_exit|exit_mmap|exit_group", kernel):
        kind = "kernel: exit"
    elif re.search(r"vfs_read", kernel):
        kind = "kernel: read (the profile)"
    elif re.search(r"vfs_write|generic_perform_write", kernel):
        kind = "kernel: write (the output)"
    elif re.search(r"do_mmap|munmap|mprotect", kernel):
        kind = "kernel: mmap, munmap, mprotect"
    elif re.search(r"evict|dentry_kill|rename|unlink", kernel):
        kind = "kernel: replacing the old output"
    else:
        kind = "kernel: other (open, stat, interrupts)"
    kinds[kind] += 1

total = sum(kinds.values())
share = lambda n: f"{n * 100 / total:5.1f} % {n * 1e3 / rate / runs:8.3f} ms"
print(f"{total * 1e3 / rate / runs:.3f} ms a run while sampled ({total} samples)")
for kind, n in kinds.most_common():
    print(f"  {share(n)}  {kind}")
print("first-touch page faults by the function that touched the page:")
for (size, who), n in touched.most_common(10):
    print(f"  {share(n)}  {who}: {size}")
print("user code by function (self time):")
for who, n in own.most_common(20):
    print(f"  {share(n)}  {who}")
PY
echo "the loader's own count (LD_DEBUG=statistics):"
LD_DEBUG=statistics "${run[@]}" 2>&1 >/dev/null |
    sed -n 's/^ *[0-9]*:[[:space:]]*\(.*\(startup\|relocation\|load objects\).*\)/  \1/p' |
    awk '!seen[$0]++'
