#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Test leg: the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, in build-asan/). Under clang the suite also replays every fuzz corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS

jobs=$(nproc 2>/dev/null || echo 2)
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -O1"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DTAVEX_WARNINGS_AS_ERRORS=ON -DTAVEX_BUILD_BENCH=OFF -DTAVEX_BUILD_DEMO=OFF >/dev/null
cmake --build build-asan -j"$jobs" --target tavex_tests tavex_cli_tests tavex_allocation_failure_tests fuzz_targets \
  tavex_gateway_tests tavex-gateway tavex-mqtt tavex-cardsim

export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The bindings load the library into an interpreter that has no sanitizer runtime, and the
# install test needs the whole build: both run in the main build only.
ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 300 \
  -E '^(python_binding|python_wheel|dotnet_binding|install_and_consume|man_pages|wireshark_dissector)$'

echo "test-sanitizers: ASan+UBSan leg took $((SECONDS - start)) s"
