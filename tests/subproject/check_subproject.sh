#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Tavex as a subproject (add_subdirectory) of a parent that has none of the optional
# dependencies: by default only the library is configured; with every part asked for,
# each one whose Debian packages are missing is skipped with a message naming them.
# Then the parent's host program is built against the library and run.
#   check_subproject.sh SOURCE_DIR WORK_DIR CARD_ADDRESS
set -euo pipefail
source_dir=$1 work=$2 card=$3
rm -rf "$work"
mkdir -p "$work"

# What the optional parts look for, made unfindable; pkg-config goes too, and with it
# every module found through it (cpp-httplib, libmosquitto).
hidden=()
for package in GTest benchmark PNG CLI11 nlohmann_json Qt6 PkgConfig; do
  hidden+=("-DCMAKE_DISABLE_FIND_PACKAGE_$package=ON")
done
configure() {
  cmake -S "$source_dir/tests/subproject/parent" -B "$1" -DTAVEX_SOURCE_DIR="$source_dir" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo "${hidden[@]}" "${@:2}"
}

echo "== every part asked for"
configure "$work/asked" -DTAVEX_BUILD_TOOLS=ON -DTAVEX_BUILD_TESTS=ON -DTAVEX_BUILD_BENCH=ON -DTAVEX_BUILD_DEMO=ON \
  > "$work/asked.log"
for expected in "tavex_framereader skipped: needs nlohmann-json3-dev" \
                "tavex-cardsim skipped: needs libcli11-dev, libpng-dev, libmicrohttpd-dev, nlohmann-json3-dev, pkg-config" \
                "tavex skipped: needs libcli11-dev, nlohmann-json3-dev" \
                "tavex-gateway and tavex-mqtt skipped: needs libmosquitto-dev, nlohmann-json3-dev, libcli11-dev" \
                "The tests skipped: needs libgtest-dev" \
                "The benchmarks skipped: needs libbenchmark-dev" \
                "The demo window pixavo skipped: needs qt6-base-dev"; do
  grep -qF -- "$expected" "$work/asked.log" || { cat "$work/asked.log"; echo "no \"$expected\"" >&2; exit 1; }
done

echo "== the defaults of a subproject"
configure "$work/default" > "$work/default.log"
if grep -E "skipped: needs|Binding tests" "$work/default.log"; then
  echo "a subproject should configure the library alone" >&2
  exit 1
fi
cmake --build "$work/default" --target parent_host -j2 > "$work/build.log" || { tail -40 "$work/build.log"; exit 1; }
"$work/default/parent_host" "$card"
