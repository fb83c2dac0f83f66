#!/usr/bin/env bash
# Builds the Debian package build-package/almanook_<version>_<arch>.deb from the Release build in build/ (Debian's
# hardening flags, see scripts/build.sh): the programs and their files only, stripped, its dependencies found by
# dpkg-shlibdeps. Install it with `sudo apt install ./build-package/almanook_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh almanook_editor almanook_help almanook_icons almanook_remind almanook_import almanook_connect \
    almanook_compressed_docs
rm -rf build-package
mkdir -p build-package
cpack -G DEB --config build/CPackConfig.cmake -B build-package >/dev/null
# CPack's working folder is of no further use.
rm -rf build-package/_CPack_Packages
ls build-package/almanook_*.deb
