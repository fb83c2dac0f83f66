#!/usr/bin/env bash
# Configures and builds in build/: the targets named as arguments, or everything (the programs, the tests and the
# benchmarks) when none is named. build/ is the Release build the Debian package is made of (scripts/package.sh)
# and what ./run.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian's compiler and linker flags (stack protector, fortified functions, read-only relocations, bound at load),
# without -g: the package's programs are stripped, and debug information only slows the build. -O2 from Debian's
# flags, not CMake's -O3. Without dpkg-dev, CMake's own Release flags.
options=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr)
if command -v dpkg-buildflags >/dev/null; then
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    export DEB_CXXFLAGS_MAINT_STRIP=-g
    options+=(-DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG
        "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
        "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)")
fi
# Configured every time (quick when nothing changed), so that a build/ made with older options takes these.
cmake -S . -B build -G Ninja "${options[@]}" >/dev/null
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build build "${targets[@]}"
