#!/usr/bin/env bash
# Configures (once) and builds in build/: the targets named as arguments, or everything (the editor, the tests and
# the benchmarks) when none is named.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build build "${targets[@]}"
