/*
 * Example host program: written only against include/tavex.h and linked against the
 * shared library. It sends every command the library offers to one card over UDP, TCP
 * and a serial line (RS232 and RS485) and prints each call with its result.
 *
 *   tavex-host-example [CARD-IP [COM-PORT DEVICE [RS485-ADDRESS]]]
 *
 * CARD-IP        the card's address (default 127.0.0.2)
 * COM-PORT       the port number the serial calls use ("COM<n>")
 * DEVICE         the device COM<n> stands for, e.g. /dev/ttyUSB0 or a pseudo-terminal
 * RS485-ADDRESS  the card's address on an RS485 line (default "1")
 *
 * Without COM-PORT and DEVICE the serial calls are left out.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tavex.h"

static int g_calls = 0;
static int g_confirmed = 0;

static const char* Meaning(int result) {
    switch (result) {
    case 0: return "confirmed";
    case 1: return "failed (no usable answer, or not offered on this line)";
    case 2: return "no reply";
    case 3: return "refused (status \"2\")";
    case 4: return "refused (status \"3\")";
    default: return "?";
    }
}

static void Show(const char* call, int result) {
    ++g_calls;
    if (result == 0) ++g_confirmed;
    printf("  %-50s -> %d  %s\n", call, result, Meaning(result));
    fflush(stdout);
}

static char g_text[512];

/* The call as the host wrote it, with the values filled in. */
#define TEXT(...) (snprintf(g_text, sizeof g_text, __VA_ARGS__), g_text)

static void DeviceControlNet(const char* ip, int netMode) {
    Show(TEXT("StartPlay_Net(\"%s\", %d)", ip, netMode), StartPlay_Net(ip, netMode));
    Show(TEXT("PlayShowPage_Net(\"%s\", %d, 3)", ip, netMode), PlayShowPage_Net(ip, netMode, 3));
    Show(TEXT("RelaySwitch_Net(\"%s\", %d, 2, 1)", ip, netMode), RelaySwitch_Net(ip, netMode, 2, 1));
    Show(TEXT("RelayDelay_Net(\"%s\", %d, 1, 16)", ip, netMode), RelayDelay_Net(ip, netMode, 1, 16));
    Show(TEXT("SetBright_Net(\"%s\", %d, 0, 6)", ip, netMode), SetBright_Net(ip, netMode, 0, 6));
    Show(TEXT("StopPlay_Net(\"%s\", %d)", ip, netMode), StopPlay_Net(ip, netMode));
}

static void DeviceControlCom(const char* a, int line, int port, int baud) {
    Show(TEXT("StartPlay_Com(\"%s\", %d, %d, %d)", a, line, port, baud), StartPlay_Com(a, line, port, baud));
    Show(TEXT("PlayShowPage_Com(\"%s\", %d, %d, %d, 3)", a, line, port, baud),
         PlayShowPage_Com(a, line, port, baud, 3));
    Show(TEXT("RelaySwitch_Com(\"%s\", %d, %d, %d, 2, 1)", a, line, port, baud),
         RelaySwitch_Com(a, line, port, baud, 2, 1));
    Show(TEXT("RelayDelay_Com(\"%s\", %d, %d, %d, 1, 16)", a, line, port, baud),
         RelayDelay_Com(a, line, port, baud, 1, 16));
    Show(TEXT("SetBright_Com(\"%s\", %d, %d, %d, 0, 6)", a, line, port, baud),
         SetBright_Com(a, line, port, baud, 0, 6));
    Show(TEXT("StopPlay_Com(\"%s\", %d, %d, %d)", a, line, port, baud), StopPlay_Com(a, line, port, baud));
}

int main(int argc, char** argv) {
    const char* ip = argc > 1 ? argv[1] : "127.0.0.2";
    const int port = argc > 2 ? atoi(argv[2]) : 0;
    const char* device = argc > 3 ? argv[3] : NULL;
    const char* address = argc > 4 ? argv[4] : "1";
    const int baud = 9600;
    if (argc > 1 && (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0)) {
        printf("usage: %s [CARD-IP [COM-PORT DEVICE [RS485-ADDRESS]]]\n", argv[0]);
        return 0;
    }
    if (argc > 2 && (port < 1 || device == NULL)) {
        fprintf(stderr, "%s: COM-PORT must be 1 or more and be followed by a DEVICE\n", argv[0]);
        return 2;
    }

    printf("settings\n");
    SetTimeOut(100, 300);
    printf("  %-50s\n", "SetTimeOut(100, 300)");
    SetReceiveTimeOut(300);
    printf("  %-50s\n", "SetReceiveTimeOut(300)");
    printf("  %-50s -> %d\n", "SetReSendTimes(1)", SetReSendTimes(1));
    printf("  %-50s -> %d\n", "BindNetworkCard(\"127.0.0.1\", 8801)", BindNetworkCard("127.0.0.1", 8801));
    SetChnCodeMode(0);
    printf("  %-50s\n", "SetChnCodeMode(0)");
    if (device != NULL) {
        char text[512];
        snprintf(text, sizeof text, "MapComPort(%d, \"%s\")", port, device);
        printf("  %-50s -> %d\n", text, MapComPort(port, device));
    }

    printf("\nUDP to %s (net mode 1)\n", ip);
    DeviceControlNet(ip, 1);

    printf("\nTCP to %s port 8900 (net mode 2)\n", ip);
    DeviceControlNet(ip, 2);

    if (device != NULL) {
        printf("\nRS232 on COM%d = %s (line type 1)\n", port, device);
        DeviceControlCom(address, 1, port, baud);
        printf("\nRS485 on COM%d, card address \"%s\" (line type 2; start, stop and brightness are not\n"
               "offered on RS485 and give 1 without sending)\n",
               port, address);
        DeviceControlCom(address, 2, port, baud);
    }

    printf("\n%d call(s), %d confirmed\n", g_calls, g_confirmed);
    return 0;
}
