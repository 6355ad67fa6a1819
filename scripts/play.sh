#!/usr/bin/env bash
# Installs what is missing, builds the optimised game and starts it. Extra arguments go
# to the game (for example: --headless --seconds 5).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
JOBS="${JOBS:-$(nproc)}"
cmake --preset release >/dev/null
cmake --build --preset release -j "$JOBS" --target treadstorm
exec ./build/release/treadstorm "$@"
