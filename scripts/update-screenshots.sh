#!/usr/bin/env bash
# Rewrites the editor's reference images (tests/data/screenshots/) from the current code: builds the
# release with the plug-in bundles and the screenshot host, then shows the editor in every host at
# scales 0.5, 1 and 2 on a virtual X server and keeps what it shows. Review the images before
# committing them: CI compares every later build with them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)" --target olvarin_plugins olvarin_shot_host
tests/hosts/run-screenshots.sh "$PWD/build" --update
