#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build's tests but the whole-program ones, then
# the same under AddressSanitizer and UndefinedBehaviorSanitizer (with the fuzz targets when clang is there), then
# the whole-program tests.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh
scripts/build.sh
# The quick tests first, so that a failure shows before the sanitizer build's long compile.
ctest --test-dir build --output-on-failure -j2 -LE whole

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
ctest --test-dir build-san --output-on-failure -j2 -LE whole
# The whole-program tests and the start-up benchmark's check (Xvfb) run in the normal build only, and last: they
# are the slowest.
ctest --test-dir build --output-on-failure -j2 -L whole
