#!/usr/bin/env bash
# Installs what is missing, builds the sanitized debug configuration and runs the whole
# test suite through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
JOBS="${JOBS:-$(nproc)}"
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$JOBS"
# The fuzz targets (clang + libFuzzer); their tests skip when they are absent.
if command -v clang++ >/dev/null 2>&1; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$JOBS"
else
  echo "test: clang++ not found: the fuzz targets are not built"
fi
ctest --preset debug -j "$JOBS"
