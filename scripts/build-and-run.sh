#!/usr/bin/env bash
# Builds the release, installs the VST3 and LV2 bundles for the current user and starts the
# Standalone instrument build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DOLVARIN_BUILD_TESTS=OFF -DOLVARIN_BUILD_BENCHMARKS=OFF
cmake --build build-release --target olvarin_plugins

mkdir -p "$HOME/.vst3" "$HOME/.lv2"
for build in Olvarin7391 Olvarin7391Kesta Olvarin7391Vorn; do
    rm -rf "$HOME/.vst3/$build.vst3" "$HOME/.lv2/$build.lv2"
    cp -r "build-release/plugins/VST3/$build.vst3" "$HOME/.vst3/"
    cp -r "build-release/plugins/LV2/$build.lv2" "$HOME/.lv2/"
done
echo "Installed the VST3 bundles in $HOME/.vst3 and the LV2 bundles in $HOME/.lv2."

# The app draws through X11 only: a Wayland session serves it through XWayland, which sets DISPLAY.
if [ -z "${DISPLAY:-}" ]; then
    echo "No X display: the Standalone app needs one. Run build-release/plugins/Standalone/Olvarin7391 from a desktop session."
    exit 0
fi
exec build-release/plugins/Standalone/Olvarin7391
