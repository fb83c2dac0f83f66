#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, then everything but the whole-program
# tests under AddressSanitizer and UndefinedBehaviorSanitizer (with the fuzz targets when clang is there).
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh
scripts/build.sh

# Configured every time, so that a build-san/ from an older set of options takes the current one.
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DALMANOOK_SANITIZE=ON -DALMANOOK_WIDGETS=ON)
if command -v clang++ >/dev/null; then
    options+=(-DCMAKE_CXX_COMPILER=clang++ -DALMANOOK_FUZZ=ON)
else
    options+=(-DALMANOOK_FUZZ=OFF)
fi
cmake -S . -B build-san -G Ninja "${options[@]}"
cmake --build build-san

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The whole-program tests and the start-up benchmark's check (Xvfb) run in the normal build only.
ctest --test-dir build-san --output-on-failure -j2 -LE whole
ctest --test-dir build --output-on-failure -j2
