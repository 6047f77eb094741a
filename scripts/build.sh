#!/usr/bin/env bash
# Configures and builds one CMake preset (default: "default"; see CMakePresets.json for the rest).
#   scripts/build.sh [PRESET]
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"$(nproc)"
