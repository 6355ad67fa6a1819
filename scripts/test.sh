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
# CTest runs every test in a process of its own, which hides a test that passes only
# after (or only without) another. So the whole test binary runs once more in one
# process, in a shuffled order; the seed is printed and TEST_SHUFFLE_SEED=N repeats it.
SHUFFLE_SEED="${TEST_SHUFFLE_SEED:-20}"
echo "test: the whole test binary in one process, shuffled with seed $SHUFFLE_SEED"
(cd build/debug && ./tests/treadstorm_tests --gtest_shuffle --gtest_random_seed="$SHUFFLE_SEED" --gtest_brief=1)
