#!/usr/bin/env bash
# Builds the benchmarks into build-bench/ and runs them, each program figure beside its floor
# measured in the same run; prints the report of docs/PERFORMANCE.md and keeps it, with the
# raw results, in build-bench/results/DATE/.
#   tools/bench.sh [--quick] [PART...]
# PART: startup (time and memory under Xvfb), startup-instructions, actions (time),
#       instructions (the actions' instruction counts under callgrind), find, core;
#       default all of them. --quick: the typical and the heavy month only, fewer rounds.
# Takes 20 to 40 minutes on 2 cores (--quick about 10); the test command does not run it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

quick=0
parts=()
for arg in "$@"; do
    case $arg in
    --quick) quick=1 ;;
    startup | startup-instructions | actions | instructions | find | core) parts+=("$arg") ;;
    *)
        sed -n '2,9p' "$0" >&2
        exit 2
        ;;
    esac
done
((${#parts[@]})) || parts=(startup startup-instructions actions instructions find core)
wants() { [[ " ${parts[*]} " == *" $1 "* ]]; }

"$top/tools/setup.sh" "$top/tools/debian-packages-bench.txt" >/dev/null
bench=$top/build-bench
cmake -S "$top" -B "$bench" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMU_BENCHMARKS=ON \
    -DBUILD_TESTING=OFF >/dev/null
cmake --build "$bench" --target nimu bench_actions bench_core bench_find bench_folder
export PERF_TMP=$bench/startup
"$top/bench/startup/build.sh" >/dev/null

out=$bench/results/$(date +%Y%m%d-%H%M%S)
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
{
    echo "date: $(date -Is)"
    echo "commit: $(git -C "$top" describe --always --dirty)"
    echo "host: $(nproc) cores, load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "quick: $quick"
} >"$out/meta.txt"
if ((quick)); then
    rounds=5 reps=3 filter='lines:(0|1000)(/|$)'
else
    rounds=9 reps=5 filter=''
fi

# Data folders: empty; 30 years of months and 400 holiday records; 300 years; and the
# current month heavy (1,000 lines a day), for the memory it takes.
folders=$work/folders
"$bench/bench_folder" "$folders/empty" 0 0 >/dev/null
"$bench/bench_folder" "$folders/full" 360 400 >/dev/null
"$bench/bench_folder" "$folders/many" 3600 400 >/dev/null
"$bench/bench_folder" "$folders/heavy" 1 400 1000 >"$out/heavy-month-bytes.txt"
locale=C.UTF-8
locale -a 2>/dev/null | grep -qiE '^ja_JP\.utf-?8$' && locale=ja_JP.UTF-8

if wants startup; then
    echo "== start-up and memory against the Qt floor, $rounds rounds"
    args=("qt-floor :: ^PerfQtFloor$ :: $PERF_TMP/bin/qt_floor")
    for f in empty full many heavy; do
        args+=("$f :: ^Nimu - :: cd $folders/$f && exec $bench/nimu")
    done
    "$top/bench/startup/startup.sh" -n "$rounds" -r qt-floor -o "$out/startup" "${args[@]}" \
        >/dev/null 2>"$out/startup.log"
fi

# A private X server for the runs below that need one.
start_xvfb() {
    local n=90
    while [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    display=:$n
    for _ in $(seq 100); do
        DISPLAY=$display xwininfo -root >/dev/null 2>&1 && return
        sleep 0.1
    done
    echo "Xvfb did not start" >&2
    exit 1
}

# Instructions from exec to the first frame on the screen, counted by callgrind: the same
# every run, whatever else the machine is doing.
startup_instructions() { # LABEL FOLDER COMMAND
    local label=$1 folder=$2 command=$3 home=$work/home-$1 pid file
    mkdir -p "$home/run" "$out/startup-cg"
    chmod 700 "$home/run"
    (cd "$folder" && exec env -i PATH=/usr/bin:/bin HOME="$home" LANG=$locale LC_ALL=$locale \
        DISPLAY="$display" XDG_RUNTIME_DIR="$home/run" NO_AT_BRIDGE=1 \
        valgrind --tool=callgrind --dump-before='QBackingStore::flush*' \
        --callgrind-out-file="$out/startup-cg/$label.%p" "$command" >"$out/startup-cg/$label.log" 2>&1) &
    pid=$!
    file=$out/startup-cg/$label.$pid.1
    for _ in $(seq 1200); do
        [[ -s $file ]] && break
        sleep 0.1
    done
    sleep 1 # the dump is written while the program waits
    # Killed, not asked to end: asked, the program would save into the folder.
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    printf '%s\t%s\n' "$label" "$(grep -a -m1 '^summary:' "$file" | cut -d' ' -f2)" \
        >>"$out/startup-instructions.tsv"
}

if wants startup-instructions; then
    echo "== start-up instructions (callgrind)"
    start_xvfb
    startup_instructions qt-floor "$work" "$PERF_TMP/bin/qt_floor"
    for f in empty full many; do
        startup_instructions "$f" "$folders/$f" "$bench/nimu"
    done
fi

runtime=$work/runtime
mkdir -p "$runtime"
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=offscreen

if wants actions; then
    echo "== user actions against their floors, $reps repetitions"
    "$bench/bench_actions" --benchmark_filter="${filter:-.}" --benchmark_repetitions="$reps" \
        --benchmark_out="$out/actions.json" --benchmark_out_format=json \
        --benchmark_report_aggregates_only=true >"$out/actions.txt" 2>"$out/actions.log"
fi

if wants instructions; then
    echo "== user actions against their floors, instructions (callgrind)"
    mkdir -p "$out/actions-cg"
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/actions-cg/cg.%p" \
        "$bench/bench_actions" --instructions "$filter" >"$out/instructions.txt" 2>&1
fi

if wants find; then
    echo "== find across 30 years of months against reading and decoding them"
    "$bench/bench_find" --benchmark_repetitions="$reps" --benchmark_out="$out/find.json" \
        --benchmark_out_format=json --benchmark_report_aggregates_only=true >"$out/find.txt" 2>&1
fi

if wants core; then
    echo "== the file formats and the codec"
    "$bench/bench_core" --benchmark_out="$out/core.json" --benchmark_out_format=json \
        >"$out/core.txt" 2>&1
fi

echo "date end: $(date -Is), load at end: $(cut -d' ' -f1-3 /proc/loadavg)" >>"$out/meta.txt"
python3 "$top/bench/report.py" "$out" | tee "$out/report.md"
echo "results in $out"
