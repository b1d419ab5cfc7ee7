#!/usr/bin/env bash
# Shows LeakSanitizer's tracer crash at exit of a windowed test, and that the test program's sanitizer
# settings keep it away: the test runs N times, each with the heap shifted by one more small allocation
# made before main, so the GL driver's thread-local block lands on every offset in a page in turn.
#   tools/lsan_tracer_check.sh [--unfixed] [--runs N] [--test NAME]
# --unfixed turns the runtime's glibc header guess back on, which crashes about one run in 256.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=256
test_name=Windowed.TheHudStickIsDrawnWhereTheLayoutPutsIt
extra=""
while [ $# -gt 0 ]; do
    case "$1" in
        --unfixed) extra=":intercept_tls_get_addr=1" ;;
        --runs) runs="$2"; shift ;;
        --test) test_name="$2"; shift ;;
        *) echo "usage: $0 [--unfixed] [--runs N] [--test NAME]" >&2; exit 2 ;;
    esac
    shift
done
cmake --preset asan >/dev/null
cmake --build --preset asan -j 6 --target morvane_tests >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/shift.c" <<'C'
#include <stdlib.h>
void* shift_kept[4096];
__attribute__((constructor)) static void shift(void) {
    const char* n = getenv("SHIFT_N");
    for (int i = 0, count = n ? atoi(n) : 0; i < count && i < 4096; ++i) shift_kept[i] = malloc(24);
}
C
gcc -shared -fPIC -O1 -o "$work/shift.so" "$work/shift.c"
libasan=$(gcc -print-file-name=libasan.so)
export XDG_CACHE_HOME="$work/cache" SDL_VIDEODRIVER=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1$extra" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
one() {
    if SHIFT_N=$1 LD_PRELOAD="$libasan $work/shift.so" build/asan/morvane_tests --gtest_filter="$test_name" \
        >"$work/run$1.log" 2>&1; then
        echo pass
    elif grep -q "Tracer caught signal" "$work/run$1.log"; then
        echo "tracer crash (shift $1)"
    else
        echo "failed (shift $1)"; tail -5 "$work/run$1.log"
    fi
}
export -f one
export work test_name libasan
seq 0 $((runs - 1)) | xargs -P 6 -I{} bash -c "one {}" 2>/dev/null | sort | uniq -c
