#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
# Sourced by ./play and ./test: as root it runs apt-get, otherwise it prints the line to run.
morvane_packages=(g++ cmake ninja-build pkg-config libgtest-dev libbenchmark-dev
    libsdl2-dev libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
    libbullet-dev librecast-dev libsqlite3-dev libstb-dev nlohmann-json3-dev fonts-dejavu-core
    xvfb xauth)

# Extra packages a command needs beyond the build's (./test: clang-format) are its arguments.
morvane_ensure_packages() {
    local missing=()
    local p
    for p in "${morvane_packages[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local line="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing missing packages: ${missing[*]}"
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
            || { echo "error: package install failed" >&2; return 1; }
    else
        echo "Missing packages: ${missing[*]}" >&2
        echo "Run as root:  $line" >&2
        return 1
    fi
}
