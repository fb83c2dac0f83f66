#!/usr/bin/env bash
# Configures and builds in build/: the targets named as arguments, or everything (the programs, the tests and the
# benchmarks) when none is named. build/ is the Release build the Debian package is made of (scripts/package.sh)
# and what ./run.sh installs.
# Usage: scripts/build.sh [--no-tests] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian's compiler and linker flags (stack protector, fortified functions, read-only relocations, bound at load),
# without -g: the package's programs are stripped, and debug information only slows the build. -O2 from Debian's
# flags, not CMake's -O3. Without dpkg-dev, CMake's own Release flags.
# Each target's files compiled as one: a clean build spends most of its time reading Qt's headers again for every
# file, and takes about a third as long this way. A file's helpers keep names that no other file of its target
# uses. (An editor or clang-tidy that reads compile_commands.json wants a build of its own without this option.)
options=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=0)
if command -v dpkg-buildflags >/dev/null; then
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    export DEB_CXXFLAGS_MAINT_STRIP=-g
    options+=(-DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG
        "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
        "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)")
fi
# --no-tests (./run.sh) leaves out the tests and benchmarks, whose libraries only ./test.sh installs.
if [ "${1:-}" = --no-tests ]; then
    options+=(-DALMANOOK_TESTS=OFF)
    shift
else
    options+=(-DALMANOOK_TESTS=ON)
fi
# Configured every time (quick when nothing changed), so that a build/ made with older options takes these.
cmake -S . -B build -G Ninja "${options[@]}" >/dev/null
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build build "${targets[@]}"
