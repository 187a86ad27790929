/* SPDX-License-Identifier: Apache-2.0 */
/* The parent project's host: the library answers, from the header alone. */
#include <stdio.h>
#include <string.h>

#include "tavex.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    SetReceiveTimeOut(TAVEX_MIN_TIMEOUT_MS);
    /* Nobody listens at this loopback address: no reply. */
    const int result = StartPlay_Net(argv[1], 1);
    char cards[8];
    const int count = GetServerCards(cards, sizeof cards);
    printf("StartPlay_Net: %d (%s); GetServerCards: %d \"%s\"\n", result, TavexResultText(result), count, cards);
    return result == TAVEX_RESULT_NO_REPLY && count == 0 && strcmp(cards, "") == 0 ? 0 : 1;
}
