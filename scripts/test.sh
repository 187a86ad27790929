#!/usr/bin/env bash
# The test command: installs what is missing, builds, runs every test, then
# cross-builds the Windows DLLs, checks their export tables and runs the Windows leg
# (the 32-bit DLL checked statically, the 64-bit one under Wine against virtual cards).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 120

scripts/build-windows.sh
scripts/check-windows-install.sh

scripts/build-deb.sh
scripts/test-windows.sh
