#!/usr/bin/env bash
# Builds the native preset and runs the main job: the natural-gas example case through the
# plug-in, as a host would run it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --native
cmake --preset native >/dev/null
cmake --build --preset native -j"$(nproc)" --target kovax_cli
build/native/bin/kovax run examples/natural-gas.json
