#!/usr/bin/env bash
# Installs what is missing, builds, and starts the editor.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh
scripts/build.sh

echo
echo "Built the record store, its tests and its benchmarks in build/."
echo "The editor's windows are not built yet, so there is no program to start."
