#!/usr/bin/env bash
# Runs one fuzz target for a bounded time: run-fuzz.sh TARGET SECONDS MAXLEN WORKDIR SEEDDIR...
# It starts from the seed folders (read, never written) in a fresh work folder,
# and fails on any crash, leak, hang (10 s for one input) or sanitizer report.
# An input that broke it is left in WORKDIR/artifacts; once the fault is fixed,
# copy it into fuzz/corpus/NAME/, so that every later run tries it first.
set -uo pipefail
target=$1 seconds=$2 max_len=$3 work=$4
shift 4
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
seeds=()
for dir in "$@"; do
    [[ -d $dir ]] && seeds+=("$dir")
done
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" "${seeds[@]}" \
    >"$work/log" 2>&1
rc=$?
if ((rc != 0)); then
    tail -n 60 "$work/log"
    echo "fuzz run failed ($rc); the input is in $work/artifacts"
else
    grep -E '^(#[0-9]+[[:space:]]+INITED|Done|stat::(number_of_executed_units|peak_rss_mb|new_units_added))' "$work/log"
fi
exit "$rc"
