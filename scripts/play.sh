#!/usr/bin/env bash
# Installs what is missing, builds the optimised game and starts it. Extra arguments go
# to the game (for example: demo, or play --level 3 --pilot bot). Without arguments it
# starts a battle of the profile's current level with its selected tank, since the menus
# that lead to one are not there yet.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
JOBS="${JOBS:-$(nproc)}"
cmake --preset release >/dev/null
cmake --build --preset release -j "$JOBS" --target treadstorm
if [ $# -eq 0 ]; then set -- play; fi
exec ./build/release/treadstorm "$@"
