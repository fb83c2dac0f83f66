#!/usr/bin/env bash
# Builds the Debian package build-package/almanook_<version>_<arch>.deb: a Release build of the programs alone
# (no tests, no benchmarks) with Debian's hardening flags, stripped, its dependencies found by dpkg-shlibdeps.
# Install it with `sudo apt install ./build-package/almanook_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian's compiler and linker flags (stack protector, fortified functions, read-only relocations, bound at load),
# without -g: the binaries are stripped, and debug information only slows the build.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_CXXFLAGS_MAINT_STRIP=-g
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS

# Configured every time, so that a build-package/ from an older set of options takes the current one. -O2 from
# Debian's flags, not CMake's -O3.
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
    -DCMAKE_INSTALL_PREFIX=/usr -DALMANOOK_TESTS=OFF -DALMANOOK_WIDGETS=ON -DALMANOOK_SANITIZE=OFF \
    -DALMANOOK_FUZZ=OFF >/dev/null
cmake --build build-package
rm -f build-package/almanook_*.deb
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/almanook_*.deb
