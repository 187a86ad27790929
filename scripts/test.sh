#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The test command: installs what is missing, builds (warnings are errors here), runs
# every test, cross-builds the Windows DLLs and checks their export tables and install,
# builds and checks the NuGet package, builds the Debian packages, runs the Windows leg
# (the 32-bit DLL checked statically, the 64-bit one under Wine against virtual cards,
# and the NuGet package's Windows side), then runs the sanitizer legs.
#
#   scripts/test.sh           everything, as CI runs it
#   scripts/test.sh --quick   without the sanitizer legs, for local iteration
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    -h|--help) sed -n '3,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "test.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done

scripts/install-deps

# Every leg compiles through ccache where it is installed: the legs build the same sources
# several times over, and a later run (or another clone on the same machine) reuses what
# was compiled. Paths below the checkout are hashed relative to it.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=1
fi

start=$SECONDS
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVEX_WARNINGS_AS_ERRORS=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 120
echo "test.sh: build and tests took $((SECONDS - start)) s"

start=$SECONDS
scripts/build-windows.sh -DTAVEX_WARNINGS_AS_ERRORS=ON
scripts/check-windows-install.sh
echo "test.sh: Windows builds took $((SECONDS - start)) s"

scripts/build-nuget.sh
scripts/build-deb.sh
scripts/test-windows.sh

[ "$quick" = 1 ] || scripts/test-sanitizers.sh
[ "$quick" = 1 ] || scripts/test-thread-sanitizer.sh
