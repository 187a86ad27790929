// SPDX-License-Identifier: Apache-2.0
/*
 * Example host program: written only against include/tavex.h and linked against the
 * shared library. It sends every command the library offers to one card over UDP, TCP
 * and a serial line (RS232 and RS485) and prints each call with its result.
 *
 *   tavex-host-example [--server PORT] [CARD-IP [COM-PORT DEVICE [RS485-ADDRESS]]]
 *
 * --server PORT  also open the card server on PORT and send over the connection the
 *                card opens to it (net mode 3)
 * CARD-IP        the card's address (default 127.0.0.2)
 * COM-PORT       the port number the serial calls use ("COM<n>")
 * DEVICE         the device COM<n> stands for, e.g. /dev/ttyUSB0 or a pseudo-terminal
 * RS485-ADDRESS  the card's address on an RS485 line (default "1")
 *
 * Without COM-PORT and DEVICE the serial calls are left out. The exit status is 0 when
 * every call was confirmed, except those the library does not offer on a line (they
 * give 1 without sending anything) and SendAudio (201 without a voice module).
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tavex.h"

/* Texts travel in GBK. */
#define TEXT_WELCOME "\xBB\xB6\xD3\xAD\xB9\xE2\xC1\xD9" /* 欢迎光临 */
#define TEXT_TEST "\xB2\xE2\xCA\xD4"                    /* 测试 */
/* 请 A0153 号到10号窗口: "please", green number, red rest (0x1E green, 0x1F red). */
#define TEXT_CALL          \
    "\xC7\xEB\x1E"         \
    "A0153"                \
    "\x1F\xBA\xC5\xB5\xBD" \
    "10"                   \
    "\xBA\xC5\xB4\xB0\xBF\xDA"
/* 请A0153号到3号窗口 without colour changes, for a window display. */
#define TEXT_CALL_PLAIN \
    "\xC7\xEB"          \
    "A0153"             \
    "\xBA\xC5\xB5\xBD"  \
    "3"                 \
    "\xBA\xC5\xB4\xB0\xBF\xDA"

static int g_calls = 0;
static int g_confirmed = 0;
static int g_notOffered = 0;
static int g_unexpected = 0;
static char g_text[512];

/* The call as the host wrote it, with the values filled in. */
#define CALL_TEXT(...) (snprintf(g_text, sizeof g_text, __VA_ARGS__), g_text)

/* expected: TAVEX_RESULT_CONFIRMED for a command the card should confirm; NOT_OFFERED for
 * one the library does not offer on this line; another result where the setup decides
 * (no voice module). */
#define NOT_OFFERED (-1)
static void ShowExpecting(const char* call, int result, int expected, const char* why) {
    ++g_calls;
    if (expected == NOT_OFFERED) {
        ++g_notOffered;
        printf("  %-62s -> %d  not offered on this line\n", call, result);
        if (result != TAVEX_RESULT_FAILED) ++g_unexpected;
    } else if (expected != TAVEX_RESULT_CONFIRMED) {
        printf("  %-62s -> %d  %s (%s)\n", call, result, TavexResultText(result), why);
        if (result != expected) ++g_unexpected;
    } else {
        if (result == TAVEX_RESULT_CONFIRMED)
            ++g_confirmed;
        else
            ++g_unexpected;
        printf("  %-62s -> %d  %s\n", call, result, TavexResultText(result));
    }
    fflush(stdout);
}

/* A batch item before the last: kept by the library, sent with the last item. */
static void ShowKept(const char* call, int result) {
    ++g_calls;
    if (result == TAVEX_RESULT_CONFIRMED)
        ++g_confirmed;
    else
        ++g_unexpected;
    printf("  %-62s -> %d  %s\n", call, result,
           result == TAVEX_RESULT_CONFIRMED ? "kept for the batch, nothing sent yet" : TavexResultText(result));
    fflush(stdout);
}

/* offered: 0 when the library does not offer the command on this line (result 1). */
static void Show(const char* call, int result, int offered) {
    ShowExpecting(call, result, offered ? TAVEX_RESULT_CONFIRMED : NOT_OFFERED, "");
}

/* Stopping comes first, so that the display is left playing what the host sends next. */
static void DeviceControlNet(const char* ip, int m) {
    Show(CALL_TEXT("StopPlay_Net(\"%s\", %d)", ip, m), StopPlay_Net(ip, m), 1);
    Show(CALL_TEXT("StartPlay_Net(\"%s\", %d)", ip, m), StartPlay_Net(ip, m), 1);
    Show(CALL_TEXT("PlayShowPage_Net(\"%s\", %d, 3)", ip, m), PlayShowPage_Net(ip, m, 3), 1);
    Show(CALL_TEXT("RelaySwitch_Net(\"%s\", %d, 2, 1)", ip, m), RelaySwitch_Net(ip, m, 2, 1), 1);
    Show(CALL_TEXT("RelayDelay_Net(\"%s\", %d, 1, 16)", ip, m), RelayDelay_Net(ip, m, 1, 16), 1);
    Show(CALL_TEXT("SetBright_Net(\"%s\", %d, 0, 6)", ip, m), SetBright_Net(ip, m, 0, 6), 1);
}

static void ContentNet(const char* ip, int m) {
    Show(CALL_TEXT("SendInternalText_Net(\"AB\", \"%s\", %d, 192, 64, uid 1, ...)", ip, m),
         SendInternalText_Net("AB", ip, m, 192, 64, 1, 0, 9, 1, 1, 3, 1, 3, 1, 0, 0), 1);
    Show(CALL_TEXT("SendInternalText_Net_Custom(\"欢迎光临\", \"%s\", %d, ..., uid 2, 1)", ip, m),
         SendInternalText_Net_Custom(TEXT_WELCOME, ip, m, 192, 64, 2, 1, 9, 1, 1, 3, 1, 3, 1, 1), 1);
    ShowKept(CALL_TEXT("SendMulInternalText_Net(\"first\", \"%s\", %d, ..., 1, 2)", ip, m),
             SendMulInternalText_Net("first", ip, m, 192, 64, 3, 0, 9, 1, 1, 3, 1, 3, 1, 0, 0, 1, 2));
    Show(CALL_TEXT("SendMulInternalText_Net(\"second\", \"%s\", %d, ..., 2, 2)", ip, m),
         SendMulInternalText_Net("second", ip, m, 192, 64, 4, 0, 9, 1, 1, 3, 1, 3, 1, 0, 0, 2, 2), 1);
    Show(CALL_TEXT("SendCollectionData_Net(\"2015\", \"%s\", %d, 41, 1, 1, 1)", ip, m),
         SendCollectionData_Net("2015", ip, m, 41, 1, 1, 1), 1);
    ShowKept(CALL_TEXT("SendMulCollectionData_Net(\"21.5\", \"%s\", %d, 42, ..., 1, 2)", ip, m),
             SendMulCollectionData_Net("21.5", ip, m, 42, 0, 1, 1, 1, 1, 2));
    Show(CALL_TEXT("SendMulCollectionData_Net(\"63%%\", \"%s\", %d, 43, ..., 2, 2)", ip, m),
         SendMulCollectionData_Net("63%", ip, m, 43, 0, 1, 1, 1, 2, 2), 1);
    Show(CALL_TEXT("PlayVoice_Net(\"欢迎光临\", \"%s\", \"1\", %d, 1)", ip, m),
         PlayVoice_Net(TEXT_WELCOME, ip, "1", m, 1), 1);
    Show(CALL_TEXT("PlayVoice2_Net(\"欢迎光临\", \"%s\", \"1\", %d, 1, 5, 1, 1)", ip, m),
         PlayVoice2_Net(TEXT_WELCOME, ip, "1", m, 1, 5, 1, 1), 1);
    Show(CALL_TEXT("SendLineUp_Net(\"请{green}A0153{red}号到10号窗口\", \"%s\", %d, 1, 1, 10, 0)", ip, m),
         SendLineUp_Net(TEXT_CALL, ip, m, 1, 1, 10, 0), 1);
    Show(CALL_TEXT("SendLineUp2_Net(\"请...窗口\", \"%s\", %d, 1, 2, 10, 1, 4)", ip, m),
         SendLineUp2_Net(TEXT_CALL, ip, m, 1, 2, 10, 1, 4), 1);
    Show(CALL_TEXT("SendDateTime_Net(\"%s\", %d, 456, 0, 1,1,1,1,1,1,0,1,1,1, 2, 0)", ip, m),
         SendDateTime_Net(ip, m, 456, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 2, 0), 1);
    Show(CALL_TEXT("TimeCheck_Net(\"%s\", %d)", ip, m), TimeCheck_Net(ip, m), 1);
    Show(CALL_TEXT("SendCoordinateText_Net(\"AB\", \"%s\", %d, 16, 8, 1, 2, 3)", ip, m),
         SendCoordinateText_Net("AB", ip, m, 16, 8, 1, 2, 3), 1);
}

static void DeviceControlCom(const char* a, int line, int port, int baud) {
    const int rs232 = line != 2;
    Show(CALL_TEXT("StopPlay_Com(\"%s\", %d, %d, %d)", a, line, port, baud), StopPlay_Com(a, line, port, baud), rs232);
    Show(CALL_TEXT("StartPlay_Com(\"%s\", %d, %d, %d)", a, line, port, baud), StartPlay_Com(a, line, port, baud),
         rs232);
    Show(CALL_TEXT("PlayShowPage_Com(\"%s\", %d, %d, %d, 3)", a, line, port, baud),
         PlayShowPage_Com(a, line, port, baud, 3), 1);
    Show(CALL_TEXT("RelaySwitch_Com(\"%s\", %d, %d, %d, 2, 1)", a, line, port, baud),
         RelaySwitch_Com(a, line, port, baud, 2, 1), 1);
    Show(CALL_TEXT("RelayDelay_Com(\"%s\", %d, %d, %d, 1, 16)", a, line, port, baud),
         RelayDelay_Com(a, line, port, baud, 1, 16), 1);
    Show(CALL_TEXT("SetBright_Com(\"%s\", %d, %d, %d, 0, 6)", a, line, port, baud),
         SetBright_Com(a, line, port, baud, 0, 6), rs232);
}

static void ContentCom(const char* a, int line, int port, int baud) {
    const int rs232 = line != 2;
    Show(CALL_TEXT("SendInternalText_Com(\"AB\", \"%s\", %d, %d, %d, 192, 64, uid 5, ...)", a, line, port, baud),
         SendInternalText_Com("AB", a, line, port, baud, 192, 64, 5, 0, 1, 1, 0, 3, 2, 3, 1, 0, 0), 1);
    ShowKept(CALL_TEXT("SendMulInternalText_Com(\"first\", \"%s\", %d, %d, %d, ..., 1, 2)", a, line, port, baud),
             SendMulInternalText_Com("first", a, line, port, baud, 192, 64, 6, 0, 1, 1, 0, 3, 2, 3, 1, 0, 0, 1, 2));
    Show(CALL_TEXT("SendMulInternalText_Com(\"second\", \"%s\", %d, %d, %d, ..., 2, 2)", a, line, port, baud),
         SendMulInternalText_Com("second", a, line, port, baud, 192, 64, 7, 0, 1, 1, 0, 3, 2, 3, 1, 0, 0, 2, 2), 1);
    Show(CALL_TEXT("SendCollectionData_Com(\"2015\", \"%s\", %d, %d, %d, 41, 1, 1, 1)", a, line, port, baud),
         SendCollectionData_Com("2015", a, line, port, baud, 41, 1, 1, 1), 1);
    ShowKept(CALL_TEXT("SendMulCollectionData_Com(\"21.5\", \"%s\", %d, %d, %d, 42, ..., 1, 2)", a, line, port, baud),
             SendMulCollectionData_Com("21.5", a, line, port, baud, 42, 0, 1, 1, 1, 1, 2));
    Show(CALL_TEXT("SendMulCollectionData_Com(\"63%%\", \"%s\", %d, %d, %d, 43, ..., 2, 2)", a, line, port, baud),
         SendMulCollectionData_Com("63%", a, line, port, baud, 43, 0, 1, 1, 1, 2, 2), 1);
    Show(CALL_TEXT("PlayVoice_Com(\"欢迎光临\", \"%s\", %d, %d, %d)", a, line, port, baud),
         PlayVoice_Com(TEXT_WELCOME, a, line, port, baud), 1);
    Show(CALL_TEXT("PlayVoice2_Com(\"欢迎光临\", \"%s\", %d, %d, %d, 5, 1, 1)", a, line, port, baud),
         PlayVoice2_Com(TEXT_WELCOME, a, line, port, baud, 5, 1, 1), 1);
    Show(CALL_TEXT("SendLineUp_Com(\"请...窗口\", \"%s\", %d, %d, %d, 1, 1, 10, 1)", a, line, port, baud),
         SendLineUp_Com(TEXT_CALL, a, line, port, baud, 1, 1, 10, 1), rs232);
    Show(CALL_TEXT("SendDateTime_Com(\"%s\", %d, %d, %d, 456, 0, ...)", a, line, port, baud),
         SendDateTime_Com(a, line, port, baud, 456, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 2, 0), rs232);
    Show(CALL_TEXT("TimeCheck_Com(\"%s\", %d, %d, %d)", a, line, port, baud), TimeCheck_Com(a, line, port, baud), 1);
    Show(CALL_TEXT("SetParams4BarScreen_Com(%d, %d, %d, 5, 4, 1, 1, 3, 0)", line, port, baud),
         SetParams4BarScreen_Com(line, port, baud, 5, 4, 1, 1, 3, 0), rs232);
    Show(CALL_TEXT("SendContent2BarScreen_Com(\"测试\", %d, %d, %d, 0, 1, 4, ...)", line, port, baud),
         SendContent2BarScreen_Com(TEXT_TEST, line, port, baud, 0, 1, 4, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0), rs232);
}

/* Two small pictures for the image calls, written by the example itself so that it
 * needs no files: 64 x 32 pixels, 24-bit, bottom-up rows. */
#define IMAGE_A "tavex-example-a.bmp"
#define IMAGE_B "tavex-example-b.bmp"
#define IMAGE_W 64
#define IMAGE_H 32

static void PutLe(unsigned char* at, unsigned long value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = (unsigned char)(value >> (8 * i));
}

/* pattern 0: black and white 8 x 8 checks; pattern 1: red, green and blue bars on white. */
static int WriteBitmap(const char* path, int pattern) {
    enum { ROW = IMAGE_W * 3, DATA = ROW * IMAGE_H, HEAD = 54 };
    static unsigned char file[HEAD + DATA];
    memset(file, 0, sizeof file);
    file[0] = 'B';
    file[1] = 'M';
    PutLe(file + 2, sizeof file, 4);
    PutLe(file + 10, HEAD, 4);
    PutLe(file + 14, 40, 4);
    PutLe(file + 18, IMAGE_W, 4);
    PutLe(file + 22, IMAGE_H, 4); /* positive height: the last row comes first */
    PutLe(file + 26, 1, 2);
    PutLe(file + 28, 24, 2);
    PutLe(file + 34, DATA, 4);
    for (int y = 0; y < IMAGE_H; ++y) {
        unsigned char* row = file + HEAD + (IMAGE_H - 1 - y) * ROW;
        for (int x = 0; x < IMAGE_W; ++x) {
            unsigned char red = 255, green = 255, blue = 255;
            if (pattern == 0) {
                if (((x / 8) + (y / 8)) % 2 == 0) red = green = blue = 0;
            } else if (y >= 8 && y < 24) {
                const int bar = x / 16; /* red, green, blue, white */
                if (bar == 0) green = blue = 0;
                if (bar == 1) red = blue = 0;
                if (bar == 2) red = green = 0;
            }
            row[x * 3] = blue; /* BMP keeps blue, green, red */
            row[x * 3 + 1] = green;
            row[x * 3 + 2] = red;
        }
    }
    FILE* f = fopen(path, "wb");
    if (f == NULL) return 0;
    const int written = fwrite(file, 1, sizeof file, f) == sizeof file;
    return fclose(f) == 0 && written;
}

/* A program of two pages: internal text, collected data and date-time on page 1 (one
 * area each), a queue-calling line and an image group of both pictures on page 2. */
static void ProgramNet(const char* ip, int m) {
    Show("AddShowPage(1, \"00:00\", \"24:00\", 0)", AddShowPage(1, "00:00", "24:00", 0), 1);
    Show("AddArea(1, 0, 0, 64, 32)", AddArea(1, 0, 0, 64, 32), 1);
    Show("AddTemplate_InternalText(1, \"欢迎光临\", 301, 0, 9, 1, 1, 3, 1, 3, 0)",
         AddTemplate_InternalText(1, TEXT_WELCOME, 301, 0, 9, 1, 1, 3, 1, 3, 0), 1);
    Show("AddArea(1, 64, 0, 64, 16)", AddArea(1, 64, 0, 64, 16), 1);
    Show("AddTemplate_CollectData(1, \"temperature\", 41, 0, 1, 2, 3)",
         AddTemplate_CollectData(1, "temperature", 41, 0, 1, 2, 3), 1);
    Show("AddArea(1, 64, 16, 128, 16)", AddArea(1, 64, 16, 128, 16), 1);
    Show("AddTemplate_DateTime(1, 302, 0, 1,1,1,1,1,1,0,1,1,1, 2, 0)",
         AddTemplate_DateTime(1, 302, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 2, 0), 1);
    Show("AddShowPage(2, \"08:00\", \"18:00\", 0)", AddShowPage(2, "08:00", "18:00", 0), 1);
    Show("AddArea(2, 0, 0, 128, 16)", AddArea(2, 0, 0, 128, 16), 1);
    Show("AddTemplate_LineUp(2, \"window 1\", 1, 0, 1, 2, 1, 0)", AddTemplate_LineUp(2, "window 1", 1, 0, 1, 2, 1, 0),
         1);
    Show("AddArea(2, 0, 16, 64, 32)", AddArea(2, 0, 16, 64, 32), 1);
    Show("AddTemplate_ImageGroup(2, \"" IMAGE_A "," IMAGE_B "\", 303, 1, 9, 1, 1)",
         AddTemplate_ImageGroup(2, IMAGE_A "," IMAGE_B, 303, 1, 9, 1, 1), 1);
    Show(CALL_TEXT("SendTemplateData_Net(\"%s\", %d)", ip, m), SendTemplateData_Net(ip, m), 1);
}

static void ImagesNet(const char* ip, int m) {
    ShowKept(CALL_TEXT("SendImageGroup_Net(\"%s\", \"%s\", %d, 64, 32, uid 20, 0, ..., 1, 2)", IMAGE_A, ip, m),
             SendImageGroup_Net(IMAGE_A, ip, m, 64, 32, 20, 0, 9, 1, 1, 1, 1, 1, 2));
    Show(CALL_TEXT("SendImageGroup_Net(\"%s\", \"%s\", %d, 64, 32, uid 20, 0, ..., 2, 2)", IMAGE_B, ip, m),
         SendImageGroup_Net(IMAGE_B, ip, m, 64, 32, 20, 0, 9, 1, 1, 1, 1, 2, 2), 1);
    Show(CALL_TEXT("PlayImageGroup_Net(\"%s\", %d, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0)", ip, m),
         PlayImageGroup_Net(ip, m, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0), 1);
    Show(CALL_TEXT("SendMultimedia_Net(\"%s\", \"%s\", %d, 1, 0, 0, 64, 32, 2, 0, 0)", IMAGE_B, ip, m),
         SendMultimedia_Net(IMAGE_B, ip, m, 1, 0, 0, 64, 32, 2, 0, 0), 1);
    Show(CALL_TEXT("SendMultimedia_Net(\"%s\", \"%s\", %d, 0, 0, 0, 128, 64, 2, 1, 3)", IMAGE_A, ip, m),
         SendMultimedia_Net(IMAGE_A, ip, m, 0, 0, 0, 128, 64, 2, 1, 3), 1);
}

static void ImagesCom(const char* a, int line, int port, int baud) {
    ShowKept(CALL_TEXT("SendImageGroup_Com(\"%s\", \"%s\", %d, %d, %d, 64, 32, uid 21, 1, ..., 1, 2)", IMAGE_A, a, line,
                       port, baud),
             SendImageGroup_Com(IMAGE_A, a, line, port, baud, 64, 32, 21, 1, 9, 1, 1, 1, 1, 1, 2));
    Show(CALL_TEXT("SendImageGroup_Com(\"%s\", \"%s\", %d, %d, %d, 64, 32, uid 21, 1, ..., 2, 2)", IMAGE_B, a, line,
                   port, baud),
         SendImageGroup_Com(IMAGE_B, a, line, port, baud, 64, 32, 21, 1, 9, 1, 1, 1, 1, 2, 2), 1);
    Show(CALL_TEXT("PlayImageGroup_Com(\"%s\", %d, %d, %d, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0)", a, line, port, baud),
         PlayImageGroup_Com(a, line, port, baud, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0), 1);
}

/* The calling-service family: window displays on the same serial line. */
static void CallingService(int port, int baud) {
    Show(CALL_TEXT("OpenConnection(\"LED\", 1, %d, %d, 0, 1000, 0)", port, baud),
         OpenConnection("LED", 1, port, baud, 0, 1000, 0), 1);
    Show("InitLED(2, 0, 0, 192, 16, 1, 12)", InitLED(2, 0, 0, 192, 16, 1, 12), 1);
    Show("SetLedShowStyle(2, \"\", 1, 0, 2, 0)", SetLedShowStyle(2, "", 1, 0, 2, 0), 1);
    Show("SendStrToLed(2, 1, \"\", 0, 0, \"ABC\")", SendStrToLed(2, 1, "", 0, 0, "ABC"), 1);
    Show("SendStrToLed(2, 3, \"\", 0, 0, \"请A0153号到3号窗口\")", SendStrToLed(2, 3, "", 0, 0, TEXT_CALL_PLAIN), 1);
    Show("GetDeviceStatus(\"\")", GetDeviceStatus(""), 1);
    ShowExpecting("SendAudio(1, 1, \"A0153\", 3)", SendAudio(1, 1, "A0153", 3), TAVEX_RESULT_NOT_SENT,
                  "no voice module installed");
    Show("ClearLED(2)", ClearLED(2), 1);
    Show("CloseConnection()", CloseConnection(), 1);
}

int main(int argc, char** argv) {
    /* "--server PORT" anywhere: open the card server on PORT and also send over the
     * connection the card opens to it (net mode 3). */
    int serverPort = 0;
    const char* args[8] = {argv[0]};
    int count = 1;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--server") == 0 && i + 1 < argc) {
            serverPort = atoi(argv[++i]);
        } else if (count < 8) {
            args[count++] = argv[i];
        }
    }
    const char* ip = count > 1 ? args[1] : "127.0.0.2";
    const int port = count > 2 ? atoi(args[2]) : 0;
    const char* device = count > 3 ? args[3] : NULL;
    const char* address = count > 4 ? args[4] : "1";
    const int baud = 9600;
    if (count > 1 && (strcmp(args[1], "-h") == 0 || strcmp(args[1], "--help") == 0)) {
        printf("usage: %s [--server PORT] [CARD-IP [COM-PORT DEVICE [RS485-ADDRESS]]]\n", argv[0]);
        return 0;
    }
    if (count > 2 && (port < 1 || device == NULL)) {
        fprintf(stderr, "%s: COM-PORT must be 1 or more and be followed by a DEVICE\n", argv[0]);
        return 2;
    }

    printf("settings\n");
    SetTimeOut(100, 300);
    printf("  SetTimeOut(100, 300)\n");
    SetReceiveTimeOut(300);
    printf("  SetReceiveTimeOut(300)\n");
    printf("  SetReSendTimes(1) -> %d\n", SetReSendTimes(1));
    printf("  BindNetworkCard(\"127.0.0.1\", 8801) -> %d\n", BindNetworkCard("127.0.0.1", 8801));
    SetChnCodeMode(0);
    printf("  SetChnCodeMode(0)\n");
    if (device != NULL) printf("  MapComPort(%d, \"%s\") -> %d\n", port, device, MapComPort(port, device));
    /* Opened first: the card has connected by the time the server section runs. */
    if (serverPort > 0) printf("  OpenServer(%d) -> %d\n", serverPort, OpenServer(serverPort));

    printf("  writing the pictures %s and %s (64 x 32, 24-bit) -> %s\n", IMAGE_A, IMAGE_B,
           WriteBitmap(IMAGE_A, 0) && WriteBitmap(IMAGE_B, 1) ? "done" : "failed");

    printf("\nUDP to %s (net mode 1)\n", ip);
    DeviceControlNet(ip, 1);
    ContentNet(ip, 1);
    ProgramNet(ip, 1);
    ImagesNet(ip, 1);

    printf("\nTCP to %s port 8900 (net mode 2)\n", ip);
    DeviceControlNet(ip, 2);
    ContentNet(ip, 2);
    ProgramNet(ip, 2);
    ImagesNet(ip, 2);

    if (serverPort > 0) {
        printf("\nServer connection: the card %s connected to port %d (net mode 3)\n", ip, serverPort);
        DeviceControlNet(ip, 3);
        ContentNet(ip, 3);
        ProgramNet(ip, 3);
        ImagesNet(ip, 3);
        char cards[64] = "";
        const int listed = GetServerCards(cards, (int)sizeof cards);
        printf("  GetServerCards(buffer, %d) -> %d \"%s\"\n", (int)sizeof cards, listed, cards);
        Show("CloseServer()", CloseServer(), 1);
    }

    if (device != NULL) {
        printf("\nRS232 on COM%d = %s (line type 1)\n", port, device);
        DeviceControlCom(address, 1, port, baud);
        ContentCom(address, 1, port, baud);
        ImagesCom(address, 1, port, baud);
        printf("\nRS485 on COM%d, card address \"%s\" (line type 2)\n", port, address);
        DeviceControlCom(address, 2, port, baud);
        ContentCom(address, 2, port, baud);
        ImagesCom(address, 2, port, baud);
        printf("\nCalling service on COM%d (window displays; writes its log to cs_logs/)\n", port);
        CallingService(port, baud);
    }

    printf("\n%d call(s): %d confirmed, %d not offered on their line (1, nothing sent), %d unexpected result(s)\n",
           g_calls, g_confirmed, g_notOffered, g_unexpected);
    return g_unexpected == 0 ? 0 : 1;
}
