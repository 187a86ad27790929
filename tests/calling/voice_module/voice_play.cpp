// SPDX-License-Identifier: Apache-2.0
// Stand-in voice module for the tests: folds its four arguments into the result so a
// test can tell that each one arrived in its place.
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int SendAudio(int audioType, int audioNo, const char* queueNo,
                                                                int wndNo) {
    return audioType * 1000 + audioNo * 100 + std::atoi(queueNo) * 10 + wndNo;
}
