#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit tests and the fuzz targets once, in the build
# with AddressSanitizer and UndefinedBehaviorSanitizer (build-san/), then the whole-program tests, the package and
# the benchmarks' checks on the Release build (build/) that ./run.sh installs and the package is made of.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh --tests

# Configured every time, so that a build-san/ from an older set of options takes the current one. Unoptimised:
# compiling is most of this script's time and -O0 halves it, while the tests spend their time in Qt and the
# system, not in code of ours; line tables are all the sanitizers' reports need. Each target's files compiled as
# one, as in build/ (scripts/build.sh).
options=(-DCMAKE_BUILD_TYPE=Debug -DALMANOOK_SANITIZE=ON -DALMANOOK_WIDGETS=ON -DCMAKE_UNITY_BUILD=ON
    -DCMAKE_UNITY_BUILD_BATCH_SIZE=0)
if command -v clang++ >/dev/null; then
    options+=(-DCMAKE_CXX_COMPILER=clang++ -DALMANOOK_FUZZ=ON "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -gline-tables-only")
else
    options+=(-DALMANOOK_FUZZ=OFF "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1")
fi
cmake -S . -B build-san -G Ninja "${options[@]}"
cmake --build build-san

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The quick binaries first (their COST), so that a failure shows early.
ctest --test-dir build-san --output-on-failure -j2 -LE whole
unset ASAN_OPTIONS UBSAN_OPTIONS

# The programs as they are installed and packaged, what the whole-program tests drive, and the benchmarks.
scripts/build.sh almanook_whole_test_programs
ctest --test-dir build --output-on-failure -j2 -L 'whole|bench'
