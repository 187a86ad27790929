// SPDX-License-Identifier: Apache-2.0
/*
 * Test host of the Windows leg. The same source is built for Windows (it loads Tavex.dll
 * and runs under Wine) and for Linux (it loads libTavex.so); the leg compares the two
 * runs line by line, and the virtual cards' decoded frames of both.
 *
 *   tavex-wine-host exports LIBRARY DEF-FILE
 *       every export of the module-definition file by name and by ordinal (the same
 *       address), and no decorated name ("_Name@N", "Name@N") resolves
 *   tavex-wine-host run LIBRARY key=value...
 *       drives the library against the virtual cards the leg started; keys:
 *       local=IP:PORT       local UDP address and port (BindNetworkCard)
 *       net=IP              card on UDP 8800 and TCP 8900
 *       server=IP:PORT      card that connects to the card server on PORT
 *       threads=IP,IP,IP    three cards, one per thread (UDP, TCP, UDP)
 *       rs232=N rs485=N     serial port numbers; the RS485 card has address 5
 *       map=N:PATH          MapComPort(N, PATH) first (Windows \\.\COMn, Linux the card's
 *                           pseudo-terminal)
 *       images=DIR          bmp1/4/8/16/24/32.bmp and image.png, all 64 x 32
 *
 * Every call is printed with its result; the exit status is 0 only when every result is
 * the expected one.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host_system.h"
#include "tavex.h"

/* An export looked up by name at each call, with the header's prototype. */
#define API(name) ((__typeof__(&name))host_export(#name))

static int g_failures;
static char g_call[512];

#define CALL_TEXT(...) (snprintf(g_call, sizeof g_call, __VA_ARGS__), g_call)

static void Expect(const char* call, int result, int expected) {
    printf("%-72s -> %d%s\n", call, result, result == expected ? "" : "  UNEXPECTED");
    if (result != expected) ++g_failures;
    fflush(stdout);
}

/* ---------------------------------------------------------------- export table */

static int CheckExports(const char* defPath) {
    FILE* def = fopen(defPath, "r");
    if (def == NULL) {
        printf("cannot read %s\n", defPath);
        return 1;
    }
    int count = 0, byName = 0, byOrdinal = 0, decorated = 0;
    char line[256];
    while (fgets(line, sizeof line, def) != NULL) {
        char name[128];
        int ordinal = 0;
        if (sscanf(line, " %127[A-Za-z0-9_] @%d", name, &ordinal) != 2) continue;
        ++count;
        void* named = host_export(name);
        if (named != NULL)
            ++byName;
        else
            printf("  %s: not found by name\n", name);
        if (host_has_ordinals()) {
            void* numbered = host_export_at(ordinal);
            if (named != NULL && numbered == named)
                ++byOrdinal;
            else
                printf("  %s: ordinal %d gives another address\n", name, ordinal);
        }
        /* stdcall decorations: the argument bytes are at most 4 x 20. */
        for (int bytes = 0; bytes <= 128; bytes += 4) {
            char form[160];
            snprintf(form, sizeof form, "_%s@%d", name, bytes);
            int found = host_export(form) != NULL;
            snprintf(form, sizeof form, "%s@%d", name, bytes);
            found |= host_export(form) != NULL;
            if (found) {
                ++decorated;
                printf("  %s: a decorated form @%d resolves\n", name, bytes);
            }
        }
    }
    fclose(def);
    printf("exports: %d in the definition file, %d by name, ", count, byName);
    if (host_has_ordinals()) printf("%d at their ordinals, ", byOrdinal);
    printf("%d decorated names resolve\n", decorated);
    int ordinalsOk = !host_has_ordinals() || byOrdinal == count;
    return count > 0 && byName == count && ordinalsOk && decorated == 0 ? 0 : 1;
}

/* ---------------------------------------------------------------- network lines */

static void NetCommands(const char* ip, int m) {
    Expect(CALL_TEXT("StartPlay_Net(%s, %d)", ip, m), API(StartPlay_Net)(ip, m), 0);
    Expect(CALL_TEXT("PlayShowPage_Net(%s, %d, 7)", ip, m), API(PlayShowPage_Net)(ip, m, 7), 0);
    Expect(CALL_TEXT("SetBright_Net(%s, %d, 1, 12)", ip, m), API(SetBright_Net)(ip, m, 1, 12), 0);
    Expect(CALL_TEXT("SendInternalText_Net(\"AB\", %s, %d, ...)", ip, m),
           API(SendInternalText_Net)("AB", ip, m, 192, 64, 11, 1, 9, 1, 1, 3, 1, 3, 1, 0, 0), 0);
    Expect(CALL_TEXT("SendCollectionData_Net(\"21.5\", %s, %d, 41, 1, 2, 3)", ip, m),
           API(SendCollectionData_Net)("21.5", ip, m, 41, 1, 2, 3), 0);
    Expect(CALL_TEXT("PlayVoice2_Net(\"A0153\", %s, \"1\", %d, 1, 5, 1, 1)", ip, m),
           API(PlayVoice2_Net)("A0153", ip, "1", m, 1, 5, 1, 1), 0);
    Expect(CALL_TEXT("SendLineUp2_Net(\"A0153\", %s, %d, 1, 2, 10, 1, 4)", ip, m),
           API(SendLineUp2_Net)("A0153", ip, m, 1, 2, 10, 1, 4), 0);
    Expect(CALL_TEXT("TimeCheck_Net(%s, %d)", ip, m), API(TimeCheck_Net)(ip, m), 0);
    Expect(CALL_TEXT("SendCoordinateText_Net(\"XY\", %s, %d, 8, 4, 1, 2, 3)", ip, m),
           API(SendCoordinateText_Net)("XY", ip, m, 8, 4, 1, 2, 3), 0);
    /* A text that cannot fit one frame is refused before anything is sent. */
    static char huge[4000];
    memset(huge, 'x', sizeof huge - 1);
    Expect(CALL_TEXT("SendInternalText_Net(3999 x 'x', %s, %d, ...)", ip, m),
           API(SendInternalText_Net)(huge, ip, m, 192, 64, 12, 0, 9, 1, 1, 3, 1, 3, 1, 0, 0), 1);
}

static char g_images[256] = "images";

static const char* Image(const char* name) {
    static char paths[8][300];
    static int next;
    char* path = paths[next++ % 8];
    snprintf(path, sizeof paths[0], "%s/%s", g_images, name);
    return path;
}

static const char* const kImages[] = {"bmp1.bmp",  "bmp4.bmp",  "bmp8.bmp", "bmp16.bmp",
                                      "bmp24.bmp", "bmp32.bmp", "image.png"};
enum { kImageCount = sizeof kImages / sizeof kImages[0] };

static void NetImages(const char* ip, int m) {
    /* One group with every file kind, in full colour so each plane counts. */
    for (int i = 0; i < kImageCount; ++i) {
        Expect(CALL_TEXT("SendImageGroup_Net(%s, %s, %d, 64, 32, uid 40, 2, ..., %d, %d)", kImages[i], ip, m, i + 1,
                         kImageCount),
               API(SendImageGroup_Net)(Image(kImages[i]), ip, m, 64, 32, 40, 2, 9, 1, 1, 1, 1, i + 1, kImageCount), 0);
    }
    Expect(CALL_TEXT("SendImageGroup_Net(missing.bmp, %s, %d, ..., 1, 1)", ip, m),
           API(SendImageGroup_Net)(Image("missing.bmp"), ip, m, 64, 32, 41, 0, 9, 1, 1, 1, 1, 1, 1), 1);
    Expect(CALL_TEXT("SendMultimedia_Net(image.png, %s, %d, 1, 0, 0, 64, 32, 2, 0, 0)", ip, m),
           API(SendMultimedia_Net)(Image("image.png"), ip, m, 1, 0, 0, 64, 32, 2, 0, 0), 0);
    Expect(CALL_TEXT("SendMultimedia_Net(bmp4.bmp, %s, %d, 0, 0, 0, 64, 32, 1, 1, 3)", ip, m),
           API(SendMultimedia_Net)(Image("bmp4.bmp"), ip, m, 0, 0, 0, 64, 32, 1, 1, 3), 0);
}

static void NetProgram(const char* ip, int m) {
    char paths[700];
    snprintf(paths, sizeof paths, "%s,%s", Image("bmp8.bmp"), Image("image.png"));
    Expect("AddShowPage(1, \"00:00\", \"24:00\", 0)", API(AddShowPage)(1, "00:00", "24:00", 0), 0);
    Expect("AddArea(1, 0, 0, 64, 32)", API(AddArea)(1, 0, 0, 64, 32), 0);
    Expect("AddTemplate_InternalText(1, \"Hello\", 301, ...)",
           API(AddTemplate_InternalText)(1, "Hello", 301, 0, 9, 1, 1, 3, 1, 3, 0), 0);
    Expect("AddArea(1, 64, 0, 64, 16)", API(AddArea)(1, 64, 0, 64, 16), 0);
    Expect("AddTemplate_CollectData(1, \"t\", 41, 0, 1, 2, 3)", API(AddTemplate_CollectData)(1, "t", 41, 0, 1, 2, 3),
           0);
    Expect("AddArea(1, 0, 32, 64, 32)", API(AddArea)(1, 0, 32, 64, 32), 0);
    Expect("AddTemplate_ImageGroup(1, \"bmp8.bmp,image.png\", 303, 1, 9, 1, 1)",
           API(AddTemplate_ImageGroup)(1, paths, 303, 1, 9, 1, 1), 0);
    Expect(CALL_TEXT("SendTemplateData_Net(%s, %d)", ip, m), API(SendTemplateData_Net)(ip, m), 0);
}

/* ---------------------------------------------------------------- serial lines */

static void SerialCommands(const char* a, int line, int port) {
    const int rs232 = line != 2;
    Expect(CALL_TEXT("StartPlay_Com(\"%s\", %d, %d, 9600)", a, line, port), API(StartPlay_Com)(a, line, port, 9600),
           rs232 ? 0 : 1);
    Expect(CALL_TEXT("PlayShowPage_Com(\"%s\", %d, %d, 9600, 3)", a, line, port),
           API(PlayShowPage_Com)(a, line, port, 9600, 3), 0);
    Expect(CALL_TEXT("RelaySwitch_Com(\"%s\", %d, %d, 9600, 2, 1)", a, line, port),
           API(RelaySwitch_Com)(a, line, port, 9600, 2, 1), 0);
    Expect(CALL_TEXT("SendInternalText_Com(\"AB\", \"%s\", %d, %d, 9600, ...)", a, line, port),
           API(SendInternalText_Com)("AB", a, line, port, 9600, 192, 64, 5, 0, 1, 1, 0, 3, 2, 3, 1, 0, 0), 0);
    Expect(CALL_TEXT("PlayVoice_Com(\"A0153\", \"%s\", %d, %d, 9600)", a, line, port),
           API(PlayVoice_Com)("A0153", a, line, port, 9600), 0);
    Expect(CALL_TEXT("TimeCheck_Com(\"%s\", %d, %d, 9600)", a, line, port), API(TimeCheck_Com)(a, line, port, 9600), 0);
    /* Another speed closes and reopens the port. */
    Expect(CALL_TEXT("StopPlay_Com(\"%s\", %d, %d, 19200)", a, line, port), API(StopPlay_Com)(a, line, port, 19200),
           rs232 ? 0 : 1);
    Expect(CALL_TEXT("SendImageGroup_Com(bmp1.bmp, \"%s\", %d, %d, 9600, ..., 1, 2)", a, line, port),
           API(SendImageGroup_Com)(Image("bmp1.bmp"), a, line, port, 9600, 64, 32, 21, 0, 9, 1, 1, 1, 1, 1, 2), 0);
    Expect(CALL_TEXT("SendImageGroup_Com(image.png, \"%s\", %d, %d, 9600, ..., 2, 2)", a, line, port),
           API(SendImageGroup_Com)(Image("image.png"), a, line, port, 9600, 64, 32, 21, 0, 9, 1, 1, 1, 1, 2, 2), 0);
    if (rs232) {
        Expect(CALL_TEXT("SendContent2BarScreen_Com(\"AB\", 1, %d, 9600, ...)", port),
               API(SendContent2BarScreen_Com)("AB", 1, port, 9600, 0, 1, 4, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0), 0);
    }
}

/* Window displays and the voice module. VoicePlay lies in the program's folder only; the
 * stand-in folds its arguments into its result (2, 3, "7", 4 -> 2374). */
static void CallingService(int port) {
    Expect("SendAudio(2, 3, \"7\", 4) before OpenConnection", API(SendAudio)(2, 3, "7", 4), 201);
    Expect(CALL_TEXT("OpenConnection(\"LED\", 1, %d, 9600, 0, 1000, 0)", port),
           API(OpenConnection)("LED", 1, port, 9600, 0, 1000, 0), 0);
    Expect("InitLED(2, 0, 0, 192, 16, 1, 12)", API(InitLED)(2, 0, 0, 192, 16, 1, 12), 0);
    Expect("SetLedShowStyle(2, \"\", 1, 0, 2, 0)", API(SetLedShowStyle)(2, "", 1, 0, 2, 0), 0);
    Expect("SendStrToLed(2, 3, \"\", 0, 0, \"A0153\")", API(SendStrToLed)(2, 3, "", 0, 0, "A0153"), 0);
    Expect("SendAudio(2, 3, \"7\", 4)", API(SendAudio)(2, 3, "7", 4), 2374);
    Expect("SendAudio(-1, 0, \"0\", 0)", API(SendAudio)(-1, 0, "0", 0), -1000);
    Expect("ClearLED(2)", API(ClearLED)(2), 0);
    Expect("CloseConnection()", API(CloseConnection)(), 0);
    Expect("SendAudio(2, 3, \"7\", 4) after CloseConnection", API(SendAudio)(2, 3, "7", 4), 201);
    Expect("SendStrToLed(2, 3, \"\", 0, 0, \"A0153\") after CloseConnection",
           API(SendStrToLed)(2, 3, "", 0, 0, "A0153"), 201);
}

/* ---------------------------------------------------------------- threads */

struct ThreadWork {
    const char* ip; /* a card of its own, or NULL for the serial line */
    int mode;
    int port;
    int results[4];
};

static void ThreadBody(void* arg) {
    struct ThreadWork* w = (struct ThreadWork*)arg;
    if (w->ip != NULL) {
        for (int i = 0; i < 4; ++i) w->results[i] = API(PlayShowPage_Net)(w->ip, w->mode, 10 + i);
    } else {
        for (int i = 0; i < 4; ++i) w->results[i] = API(PlayShowPage_Com)("1", 1, w->port, 9600, 20 + i);
    }
}

static void Threads(char* cards, int serialPort) {
    struct ThreadWork work[4];
    void* args[4];
    char* next = cards;
    int modes[3] = {1, 2, 1};
    memset(work, 0, sizeof work);
    for (int i = 0; i < 3; ++i) {
        work[i].ip = next != NULL ? next : "";
        work[i].mode = modes[i];
        next = next != NULL ? strchr(next, ',') : NULL;
        if (next != NULL) *next++ = '\0';
    }
    work[3].port = serialPort;
    for (int i = 0; i < 4; ++i) args[i] = &work[i];
    Expect("four threads started and joined", host_run_threads(4, ThreadBody, args), 0);
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 4; ++i) {
            if (work[t].ip != NULL) {
                Expect(CALL_TEXT("thread %d: PlayShowPage_Net(%s, %d, %d)", t + 1, work[t].ip, work[t].mode, 10 + i),
                       work[t].results[i], 0);
            } else {
                Expect(CALL_TEXT("thread %d: PlayShowPage_Com(\"1\", 1, %d, 9600, %d)", t + 1, serialPort, 20 + i),
                       work[t].results[i], 0);
            }
        }
    }
}

/* ---------------------------------------------------------------- run */

/* A fleet of cards dialling in from 127.204.3.1 on (tavex-card-fleet) to a server of its
 * own port, opened here: all are listed, and a sample of them confirms a send. */
static void Fleet(int count, int port) {
    static char list[64 * 1024];
    printf("\nfleet of %d cards\n", count);
    Expect(CALL_TEXT("OpenServer(%d), the fleet's port", port), API(OpenServer)(port), 0);
    char first[32], last[32];
    snprintf(first, sizeof first, "127.204.3.1");
    snprintf(last, sizeof last, "127.204.%d.%d", 3 + (count - 1) / 250, (count - 1) % 250 + 1);
    int listed = 0;
    for (int i = 0; i < 1200 && listed < count; ++i) {
        listed = API(GetServerCards)(list, (int)sizeof list);
        if (listed < count) host_sleep_ms(50);
    }
    /* The server card may connect again alongside. */
    Expect(CALL_TEXT("GetServerCards lists at least the %d cards", count), listed >= count, 1);
    Expect(CALL_TEXT("  %s and %s among them", first, last), strstr(list, first) != NULL && strstr(list, last) != NULL,
           1);
    for (int k = 0; k < 10; ++k) {
        const int card = k * (count / 10);
        char ip[32];
        snprintf(ip, sizeof ip, "127.204.%d.%d", 3 + card / 250, card % 250 + 1);
        Expect(CALL_TEXT("StartPlay_Net(%s, 3)", ip), API(StartPlay_Net)(ip, 3), 0);
    }
}

static const char* Arg(int argc, char** argv, const char* key) {
    size_t length = strlen(key);
    for (int i = 3; i < argc; ++i) {
        if (strncmp(argv[i], key, length) == 0 && argv[i][length] == '=') return argv[i] + length + 1;
    }
    return NULL;
}

/* ---------------------------------------------------------------- trace */

struct TraceCount {
    int events, attempts, written, read, results, lastKind, lastResult;
};

static void TAVEX_CALL CountTrace(const TavexTraceEvent* event, void* context) {
    struct TraceCount* count = (struct TraceCount*)context;
    ++count->events;
    if (event->kind == TAVEX_TRACE_ATTEMPT) ++count->attempts;
    if (event->kind == TAVEX_TRACE_WRITTEN) count->written += event->length;
    if (event->kind == TAVEX_TRACE_READ) count->read += event->length;
    if (event->kind == TAVEX_TRACE_RESULT) ++count->results;
    count->lastKind = event->kind;
    count->lastResult = event->result;
}

/* The callback hears of one call's frame, answer and result, and of nothing once unset. */
static void Trace(const char* ip) {
    struct TraceCount count = {0, 0, 0, 0, 0, 0, -1};
    Expect("SetTraceCallback(count, &count)", API(SetTraceCallback)(CountTrace, &count), 0);
    Expect(CALL_TEXT("StartPlay_Net(%s, 1) traced", ip), API(StartPlay_Net)(ip, 1), 0);
    Expect("SetTraceCallback(NULL, NULL)", API(SetTraceCallback)(NULL, NULL), 0);
    Expect(CALL_TEXT("StartPlay_Net(%s, 1) untraced", ip), API(StartPlay_Net)(ip, 1), 0);
    Expect("  one attempt traced", count.attempts, 1);
    Expect("  the 19-byte frame written", count.written, 19);
    Expect("  the 20-byte answer read", count.read, 20);
    Expect("  the result last, once", count.results == 1 && count.lastKind == TAVEX_TRACE_RESULT, 1);
    Expect("  its result", count.lastResult, 0);
}

static int Run(int argc, char** argv) {
    const char* local = Arg(argc, argv, "local");
    const char* net = Arg(argc, argv, "net");
    const char* server = Arg(argc, argv, "server");
    const char* threads = Arg(argc, argv, "threads");
    const char* rs232 = Arg(argc, argv, "rs232");
    const char* rs485 = Arg(argc, argv, "rs485");
    const char* images = Arg(argc, argv, "images");
    const char* fleet = Arg(argc, argv, "fleet");
    if (!local || !net || !server || !threads || !rs232 || !rs485) {
        fprintf(stderr, "run needs local=, net=, server=, threads=, rs232= and rs485=\n");
        return 2;
    }
    if (images != NULL) snprintf(g_images, sizeof g_images, "%s", images);
    char localIp[64], serverIp[64], threadCards[256];
    int localPort = 0, serverPort = 0;
    if (sscanf(local, "%63[^:]:%d", localIp, &localPort) != 2 ||
        sscanf(server, "%63[^:]:%d", serverIp, &serverPort) != 2) {
        fprintf(stderr, "local= and server= take IP:PORT\n");
        return 2;
    }
    snprintf(threadCards, sizeof threadCards, "%s", threads);
    const int port232 = atoi(rs232), port485 = atoi(rs485);

    printf("settings\n");
    API(SetTimeOut)(100, 500);
    Expect("SetReSendTimes(1)", API(SetReSendTimes)(1), 1);
    Expect(CALL_TEXT("BindNetworkCard(%s, %d)", localIp, localPort), API(BindNetworkCard)(localIp, localPort),
           localPort);
    for (int i = 3; i < argc; ++i) {
        int port = 0;
        char path[256];
        if (sscanf(argv[i], "map=%d:%255s", &port, path) == 2) {
            /* The path differs between the two systems; the line must not. */
            Expect(CALL_TEXT("MapComPort(%d, <the card's line>)", port), API(MapComPort)(port, path), 0);
        }
    }
    Expect(CALL_TEXT("OpenServer(%d)", serverPort), API(OpenServer)(serverPort), 0);

    printf("\nUDP\n");
    NetCommands(net, 1);
    NetImages(net, 1);
    NetProgram(net, 1);
    /* Nothing listens on this card's port: the ICMP answer must not spoil later receives. */
    Expect("StartPlay_Net(127.204.255.254, 1), nobody there", API(StartPlay_Net)("127.204.255.254", 1), 2);
    Expect(CALL_TEXT("StartPlay_Net(%s, 1) right after", net), API(StartPlay_Net)(net, 1), 0);
    Trace(net);

    printf("\nTCP\n");
    NetCommands(net, 2);
    NetImages(net, 2);
    Expect("StartPlay_Net(127.204.255.254, 2), nobody there", API(StartPlay_Net)("127.204.255.254", 2), 1);

    printf("\nserver connection\n");
    /* The card connects on its own schedule; wait for it through the library itself. */
    int connected = 1;
    for (int i = 0; i < 100 && connected != 0; ++i) connected = API(TimeCheck_Net)(serverIp, 3);
    Expect(CALL_TEXT("TimeCheck_Net(%s, 3) once the card connected", serverIp), connected, 0);
    /* The size first, then the list: the one card connected, as the same text on both systems. */
    char cards[64] = "";
    Expect("GetServerCards(NULL, 0), minus the size needed", API(GetServerCards)(NULL, 0), -(int)strlen(serverIp) - 1);
    Expect("GetServerCards(buffer, 4), too small", API(GetServerCards)(cards, 4), -(int)strlen(serverIp) - 1);
    const int listed = API(GetServerCards)(cards, (int)sizeof cards);
    Expect(CALL_TEXT("GetServerCards(buffer, %d) wrote \"%s\"", (int)sizeof cards, cards), listed, 1);
    Expect("  that is the card that connected", strcmp(cards, serverIp), 0);
    NetCommands(serverIp, 3);
    NetProgram(serverIp, 3);
    /* An image group of several fragments awaits one answer: the calls after it are each
       confirmed by their own. */
    NetImages(serverIp, 3);
    for (int page = 20; page < 30; ++page) {
        Expect(CALL_TEXT("PlayShowPage_Net(%s, 3, %d) after the group", serverIp, page),
               API(PlayShowPage_Net)(serverIp, 3, page), 0);
    }
    Expect("StartPlay_Net(127.204.255.254, 3), never connected", API(StartPlay_Net)("127.204.255.254", 3), 1);
    if (fleet != NULL) Fleet(atoi(fleet), serverPort + 20);

    printf("\nRS232 on COM%d\n", port232);
    SerialCommands("1", 1, port232);
    printf("\nRS485 on COM%d, address 5\n", port485);
    SerialCommands("5", 2, port485);
    Expect("PlayShowPage_Com(\"5\", 2, 99, 9600, 1), no such port", API(PlayShowPage_Com)("5", 2, 99, 9600, 1), 1);
    printf("\ncalling service on COM%d\n", port485);
    CallingService(port485);

    printf("\nthreads\n");
    Threads(threadCards, port232);

    printf("\nunload\n");
    Expect("FreeLibrary after OpenServer returns", host_unload_with_server(), 0);

    printf("\n%s\n", g_failures == 0 ? "all results as expected" : "UNEXPECTED RESULTS");
    return g_failures == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s exports LIBRARY DEF-FILE | run LIBRARY key=value...\n", argv[0]);
        return 2;
    }
    if (host_load(argv[2]) != 0) {
        printf("cannot load %s\n", argv[2]);
        return 1;
    }
    if (strcmp(argv[1], "exports") == 0 && argc == 4) return CheckExports(argv[3]);
    if (strcmp(argv[1], "run") == 0) return Run(argc, argv);
    fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 2;
}
