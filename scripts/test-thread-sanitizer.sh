#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Test leg: the tests of the parts that run on several threads (network and serial
# transports, the card server, the calling-service family) under ThreadSanitizer
# (clang, in build-tsan/).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS

jobs=$(nproc 2>/dev/null || echo 2)
sanitize="-fsanitize=thread -O1"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread" \
  -DTAVEX_WARNINGS_AS_ERRORS=ON -DTAVEX_BUILD_BENCH=OFF -DTAVEX_BUILD_DEMO=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target tavex_tests

export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
suites='NetSend|FakeCards|CardServer|CardRegistry|ServerGreeting|AnswersThroughTheServer|ComSend|Serial|Sockets|WatchedSockets'
suites+='|CallLog|CallingExports|SendAudio|WindowFrame'
ctest --test-dir build-tsan --output-on-failure -j"$jobs" --timeout 300 -R "^(Cases/)?($suites)"

echo "test-thread-sanitizer: TSan leg took $((SECONDS - start)) s"
