#!/usr/bin/env bash
# Fuzzes one reader of the game's data (or all of them, one after another) for as long as asked, from the
# shipped files, and prints the inputs tried and the crashes found. Exits 1 when anything crashed.
#   tools/fuzz.sh TARGET SECONDS [--jobs N] [--fresh] [--build DIR]
#   TARGET: scene template build_list scenario clip sound store, or all
# The corpus grows in build/fuzz/corpus/TARGET between runs (--fresh: a throw-away one); every crashing
# input is kept in build/fuzz/crashes/TARGET/. A crash mended becomes a file in fuzz/regressions/TARGET/,
# which the unit tests replay.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
targets=(scene template build_list scenario clip sound store)

build=""
fresh=0
jobs=1
args=()
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build=$2; shift 2 ;;
        --fresh) fresh=1; shift ;;
        --jobs) jobs=$2; shift 2 ;;
        -h|--help) sed -n '2,8p' "$0"; exit 0 ;;
        *) args+=("$1"); shift ;;
    esac
done
if [ ${#args[@]} -ne 2 ]; then
    echo "usage: tools/fuzz.sh TARGET SECONDS [--jobs N] [--fresh] [--build DIR]" >&2
    exit 2
fi
target=${args[0]}
seconds=${args[1]}
if [ "$target" = all ]; then
    status=0
    for t in "${targets[@]}"; do
        extra=()
        [ -n "$build" ] && extra+=(--build "$build")
        [ $fresh -eq 1 ] && extra+=(--fresh)
        "$0" "$t" "$seconds" --jobs "$jobs" "${extra[@]}" || status=1
    done
    exit $status
fi
case " ${targets[*]} " in
    *" $target "*) ;;
    *) echo "unknown fuzz target \"$target\" (${targets[*]}, all)" >&2; exit 2 ;;
esac

if [ -z "$build" ]; then
    build=$root/build/fuzz
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz -j 6 --target "fuzz_$target" morvane >/dev/null
fi
program=$build/fuzz_$target

# The shipped files the target reads, as its first inputs.
seeds=$build/seeds/$target
rm -rf "$seeds"
mkdir -p "$seeds"
case $target in
    scene) cp scenes/*.json "$seeds"/ && rm -f "$seeds/build.json" ;;
    template) cp scenes/templates/*.json "$seeds"/ ;;
    build_list) cp scenes/build.json "$seeds"/ ;;
    scenario) cp tests/scenarios/*.scn tools/kill_safety/progress.scn "$seeds"/ ;;
    clip) find assets/anim -name '*.json' | while read -r f; do cp "$f" "$seeds/${f//\//_}"; done ;;
    sound) cp assets/sounds/*.json "$seeds"/ ;;
    store)
        # A store the game itself wrote, and one it never got to write to.
        printf 'store Coins 150\nstore Torches 4\n' >"$seeds/progress.scn"
        XDG_CACHE_HOME=$build/test-cache "$build/morvane" --headless --scene "Menu" --store "$seeds/written.db" \
            --script "$seeds/progress.scn" >/dev/null
        rm -f "$seeds/progress.scn" "$seeds"/written.db-*
        : >"$seeds/empty.db"
        ;;
esac

if [ $fresh -eq 1 ]; then
    corpus=$(mktemp -d "$build/corpus-$target-XXXXXX")
    trap 'rm -rf "$corpus"' EXIT
else
    corpus=$build/corpus/$target
    mkdir -p "$corpus"
fi
crashes=$build/crashes/$target
mkdir -p "$crashes"
log=$build/fuzz-$target.log
before=$(find "$crashes" -type f | wc -l)
crashes_before=$(find "$crashes" -type f -name 'crash-*' | wc -l)

# Crashes, time-outs and running out of memory are counted, and fuzzing goes on past them.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
dict=fuzz/json.dict
[ "$target" = scenario ] && dict=fuzz/scenario.dict
[ "$target" = store ] && dict=""
status=0
"$program" ${dict:+-dict="$dict"} -print_funcs=0 -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -max_total_time="$seconds" \
    -timeout=30 -rss_limit_mb=3072 -print_final_stats=1 -artifact_prefix="$crashes/" "$corpus" "$seeds" \
    >"$log" 2>&1 || status=$?

# The fork mode's last progress line: "#RUNS: cov: ... oom/timeout/crash: O/T/C time: ...".
last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -1 || true)
runs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
faults=$(sed -E 's#.*oom/timeout/crash: ([0-9]+)/([0-9]+)/([0-9]+).*#\1 \2 \3#' <<<"$last")
read -r ooms timeouts crashed <<<"${faults:-0 0 0}"
after=$(find "$crashes" -type f | wc -l)
new=$((after - before))
# A crash in the last moments is kept before any progress line counts it.
new_crashes=$(($(find "$crashes" -type f -name 'crash-*' | wc -l) - crashes_before))
[ "$new_crashes" -gt "$crashed" ] && crashed=$new_crashes
echo "fuzz $target: ${runs:-0} inputs tried in $seconds s; $crashed crashes, $timeouts time-outs, $ooms out of memory;" \
    "$new new inputs kept in $crashes (log: $log)"
if [ -z "$last" ]; then
    echo "fuzz $target: the fuzzer reported no progress (exit status $status); see $log" >&2
    tail -20 "$log" >&2
    exit 1
fi
[ "$crashed" -eq 0 ] && [ "$timeouts" -eq 0 ] && [ "$ooms" -eq 0 ] && [ "$new" -eq 0 ]
