// SPDX-License-Identifier: Apache-2.0
/* Sends two commands to the card at argv[1] over UDP; exits with the first result that
 * is not confirmed, so the caller sees what the library said. */
#include <stdio.h>

#include <tavex.h>

#if !defined(TAVEX_VERSION) || TAVEX_VERSION < 10000
#error "tavex.h without its version"
#endif

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: tavex_consumer CARD-IP\n");
        return 64;
    }
    SetTimeOut(500, 500);
    SetReSendTimes(2);
    int result = PlayShowPage_Net(argv[1], 1, 3);
    if (result == TAVEX_RESULT_CONFIRMED) {
        result = SendInternalText_Net("AB", argv[1], 1, 192, 64, 1, 0, 9, 1, 1, 3, 1, 3, 1, 0, 0);
    }
    printf("Tavex %d.%d.%d: %s\n", TAVEX_VERSION_MAJOR, TAVEX_VERSION_MINOR, TAVEX_VERSION_PATCH,
           result == TAVEX_RESULT_CONFIRMED ? "confirmed" : "not confirmed");
    return result;
}
