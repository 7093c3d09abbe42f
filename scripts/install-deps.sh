#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build (and, with "test", to test) the plug-in.
set -euo pipefail

want=(juce-modules-source cmake ninja-build g++ pkg-config ccache)
if [ "${1:-}" = "test" ]; then
    want+=(libgtest-dev libbenchmark-dev xvfb xauth clang libclang-rt-14-dev lilv-utils liblilv-dev valgrind)
    here=$(cd "$(dirname "$0")" && pwd)
    if [ -f "$here/../tests/hosts/packages.txt" ]; then
        while read -r pkg; do
            [ -n "$pkg" ] && [ "${pkg#\#}" = "$pkg" ] && want+=("$pkg")
        done < "$here/../tests/hosts/packages.txt"
    fi
fi

missing=()
for pkg in "${want[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# No questions while installing (jackd2 asks one). sudo starts its command with a fresh environment,
# so the setting is handed over on its command line.
export DEBIAN_FRONTEND=noninteractive
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    # A Debian installed with a root password has no sudo.
    if ! command -v sudo > /dev/null; then
        echo "These Debian packages are missing: ${missing[*]}" >&2
        echo "sudo is not installed; as root, run: apt-get install --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    sudo=(sudo env DEBIAN_FRONTEND=noninteractive)
fi
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
