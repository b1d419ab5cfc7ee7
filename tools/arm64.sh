#!/usr/bin/env bash
# The game on 64-bit ARM: installs the cross toolchain, qemu and the :arm64 libraries (as root), builds the
# arm64 preset, plays every scenario under tests/scenarios headless under qemu-aarch64 and compares their
# dumps with the same scenarios played on this machine, numbers within a tolerance.
#   tools/arm64.sh [--ctest]     --ctest: also run the whole test suite under emulation (slow)
set -euo pipefail
cd "$(dirname "$0")/.."
run_ctest=0
case "${1:-}" in
    "") ;;
    --ctest) run_ctest=1 ;;
    *) echo "usage: $0 [--ctest]" >&2; exit 2 ;;
esac

arm64_packages=(crossbuild-essential-arm64 qemu-user libsdl2-dev:arm64 libbullet-dev:arm64 librecast-dev:arm64
    libsqlite3-dev:arm64 libgles-dev:arm64 libstb-dev:arm64 libgtest-dev:arm64 libbenchmark-dev:arm64)
missing=()
for p in "${arm64_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages: ${missing[*]}" >&2
        echo "Run as root:  dpkg --add-architecture arm64 && apt-get update && apt-get install ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    dpkg --print-foreign-architectures | grep -qx arm64 || dpkg --add-architecture arm64
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
source tools/deps.sh
morvane_ensure_packages

# The emulator must start threads (the navigation bake uses them): a loader and libc from two glibc builds
# hang in the first one, which looks like a game that never ends.
emulator=(qemu-aarch64 -L /)
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf '#include <thread>\nint main() { std::thread([] {}).join(); }\n' >"$probe/t.cpp"
aarch64-linux-gnu-g++ -pthread "$probe/t.cpp" -o "$probe/t"
if ! timeout 30 "${emulator[@]}" "$probe/t"; then
    echo "error: a program that starts one thread does not finish under ${emulator[*]}" >&2
    exit 1
fi

start=$SECONDS
cmake --preset arm64 >/dev/null
cmake --build --preset arm64 -j 6
echo "arm64 build: $((SECONDS - start)) s"
cmake --preset dev >/dev/null
cmake --build --preset dev -j 6 --target morvane >/dev/null

out=build/arm64/scenarios
rm -rf "$out"
mkdir -p "$out"
failed=0
for scn in tests/scenarios/*.scn; do
    name=$(basename "$scn" .scn)
    XDG_CACHE_HOME="$PWD/build/dev/test-cache" build/dev/morvane --headless --script "$scn" \
        >"$out/$name.x86.jsonl" 2>"$out/$name.x86.log" || { echo "$name: fails on this machine"; failed=1; continue; }
    t0=$(date +%s%N)
    # The arm64 runs read the navigation meshes this machine's run has just baked, as a phone reads the
    # meshes packed with the content: Recast as Debian builds it for arm64 fuses multiply-adds, so a mesh
    # baked there differs from this machine's in its last bits, and a chase on it (level 4's) takes
    # another turn. The game's own arithmetic is the same on both (no contraction), so the keys match.
    if ! XDG_CACHE_HOME="$PWD/build/dev/test-cache" timeout 600 "${emulator[@]}" build/arm64/morvane --headless \
        --script "$scn" >"$out/$name.arm64.jsonl" 2>"$out/$name.arm64.log"; then
        echo "$name: fails on arm64 (see $out/$name.arm64.log)"
        failed=1
        continue
    fi
    t1=$(date +%s%N)
    if diff_text=$(python3 tools/compare_dumps.py "$out/$name.x86.jsonl" "$out/$name.arm64.jsonl"); then
        same=$(cmp -s "$out/$name.x86.jsonl" "$out/$name.arm64.jsonl" && echo "byte for byte" || echo "within tolerance")
        printf '%s: %d dumps, the same %s (%.1f s under emulation)\n' "$name" \
            "$(wc -l <"$out/$name.arm64.jsonl")" "$same" "$(awk "BEGIN { print ($t1 - $t0) / 1e9 }")"
    else
        echo "$name: dumps differ:"
        echo "$diff_text"
        failed=1
    fi
done
if [ $run_ctest -eq 1 ]; then
    start=$SECONDS
    ctest --test-dir build/arm64 -j 6 --output-on-failure --timeout 1800 || failed=1
    echo "ctest under emulation: $((SECONDS - start)) s"
fi
exit $failed
