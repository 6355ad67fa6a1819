#!/usr/bin/env bash
# Installs what is missing, builds the sanitized debug configuration and runs the whole
# test suite through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
JOBS="${JOBS:-$(nproc)}"
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$JOBS"
# The save reader's fuzz target (clang + libFuzzer); its test skips when it is absent.
if command -v clang++ >/dev/null 2>&1; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$JOBS"
else
  echo "test: clang++ not found: the save reader fuzz target is not built"
fi
ctest --preset debug -j "$JOBS"
