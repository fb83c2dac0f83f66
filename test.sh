#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, then the parts without widgets
# under AddressSanitizer and UndefinedBehaviorSanitizer (with the fuzz targets when clang is there).
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh
scripts/build.sh

if [ ! -f build-san/build.ninja ]; then
    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DALMANOOK_SANITIZE=ON -DALMANOOK_WIDGETS=OFF)
    if command -v clang++ >/dev/null; then
        options+=(-DCMAKE_CXX_COMPILER=clang++ -DALMANOOK_FUZZ=ON)
    fi
    cmake -S . -B build-san -G Ninja "${options[@]}"
fi
cmake --build build-san

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-san --output-on-failure -j2
ctest --test-dir build --output-on-failure -j2
