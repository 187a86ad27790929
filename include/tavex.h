// SPDX-License-Identifier: Apache-2.0
/*
 * Tavex: drives LED display controller cards (message displays, bar screens and
 * queue-calling window displays) over UDP, TCP and serial lines (RS232 / RS485).
 *
 * Conventions
 *   - Every export is a plain C function in the TAVEX_CALL convention (stdcall on 32-bit
 *     Windows), exported by its undecorated name and a fixed ordinal.
 *   - Texts are zero-terminated byte strings in the GB2312/GBK code page; they travel as
 *     their bytes, without conversion and without the terminator. The caller keeps
 *     ownership; the library copies what it needs before returning.
 *   - `_Net` exports take the card's dotted IPv4 text and a net mode:
 *        2 = TCP connection from the library to the card's port 8900,
 *        3 = the connection the card itself opened to the library's server (OpenServer),
 *        any other value (hosts pass 1) = UDP datagrams to the card's port 8800.
 *   - `_Com` exports take an RS485 address text, a line type (2 = RS485, anything else
 *     RS232), a COM port number n (port "COM<n>", see MapComPort) and a baud rate.
 *     The RS485 address is one number ("5") or eight numbers joined by "_" ("1_2_3_4_5_6_7_8").
 *
 * Results of the sending exports
 *   0  the card confirmed the command.
 *   1  failed without a usable answer: bad arguments (a null text, a payload too large for
 *      one frame, a value the wire format cannot carry), the socket or serial port could
 *      not be opened, the TCP connection was refused or timed out, the card is not
 *      connected to the server, no recognised reply came in any attempt, the command is
 *      not offered on the chosen line, or an internal error. Nothing is sent when the
 *      arguments are refused.
 *   2  no reply: the last attempt's receive timed out (network), or reading the serial
 *      port failed.
 *   3  the card refused the command (status "2").
 *   4  the card refused the command (status "3"; network only, serial lines report 1).
 *   The calling-service family (OpenConnection ... SendAudio) adds 102 (serial line not
 *   open) and 201 (not sent).
 *   The TAVEX_RESULT_ names below stand for these numbers.
 *   No export ever lets an exception, a crash or a signal reach the host: internal errors,
 *   memory exhaustion included, become the failure result. The library never raises
 *   SIGPIPE in the host.
 *
 * Time-outs and attempts (SetTimeOut, SetReceiveTimeOut, SetReSendTimes)
 *   - A command makes up to SendTimes attempts (SetReSendTimes(n) gives n + 1; default 1).
 *     A confirmed or refused reply ends the attempts at once.
 *   - UDP: each attempt sends the frames and waits up to ReceiveTimeOut ms (default 100)
 *     for one datagram from the card's own IP address; datagrams from other addresses are
 *     ignored. n attempts without an answer take about n x ReceiveTimeOut and give 2.
 *     Replies carry no sequence number: ReceiveTimeOut must exceed the card's slowest
 *     answer, or a late answer can be taken for the next command's. Answers already
 *     waiting when an attempt sends are discarded; one that arrives after the attempt
 *     sent its frames is taken as its answer, whichever frame it answers. So a late or
 *     doubled answer confirms the next call, and when that call's own frame was lost, 0
 *     stands for a command the card never received. Measured against a card whose link
 *     delays each datagram 10..50 ms each way, ReceiveTimeOut 60 ms, no re-sends: 27 of
 *     57 confirmations were earlier calls' answers; with 20 % loss added, 9 of 33
 *     confirmed a frame the card never received. After a 2, letting the slowest round
 *     trip pass before the next call to that card avoids this.
 *   - TCP (net mode 2): the connect is bounded by SendTimeOut + ReceiveTimeOut ms (default
 *     200); the card must greet first within ReceiveTimeOut; each frame is followed by a
 *     40 ms pause; then the reply is awaited for ReceiveTimeOut. One attempt is made.
 *   - Server connection (net mode 3): each frame is followed by a 20 ms pause, then the
 *     reply is awaited up to ReceiveTimeOut; without one the frames are sent once more and
 *     the reply awaited again (result 2 if it still does not come). A card answers each
 *     frame in order on its connection, so answers still owed to calls that stopped
 *     waiting are counted and skipped: a late answer never confirms a later call. Owed
 *     answers are given up once no frame went to the card for 4 x ReceiveTimeOut (at
 *     least 2 s): a card that dropped a frame gives 2 to the calls that follow it closely.
 *   - Serial: with t = ReceiveTimeOut at the moment the port was opened, a read ends when
 *     the line stays silent t/5 ms after a byte, or after 256 * t/20 + t/5 ms in all; a
 *     reply that arrives in pieces is read on for up to t/2 ms more so it is judged whole.
 *     Each frame is followed by a pause of ReceiveTimeOut/2 ms. A frame that cannot be
 *     written closes the port; the next _Com call opens it afresh (the calling-service
 *     family answers 201 until OpenConnection).
 *
 * Threads
 *   - Sending exports may run on several threads at once. Serial sends (all `_Com`
 *     exports and the calling-service family) share one serial port and run one after the
 *     other. Sends over the server connection of one card run one after the other; sends
 *     to different cards run in parallel.
 *   - Setters may be called at any time from any thread; a send in progress may pick up a
 *     new value for its next step.
 *   - Not thread-safe, one thread at a time: the batch exports (SendMul...), the display
 *     program builders (AddShowPage ... SendTemplateData_Net), image groups
 *     (SendImageGroup_..., SendMultimedia_Net) and the calling-service family.
 *
 * Windows
 *   - Tavex.dll needs Windows Vista / Server 2008 or later (it imports GetTickCount64)
 *     with update KB2533623, which Windows 8 and later include: the voice module is
 *     loaded with LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32, and
 *     without the update it is never found (SendAudio then gives 201).
 *   - UDP sockets have SIO_UDP_CONNRESET switched off, so the ICMP "port unreachable"
 *     of an earlier datagram never spoils the receive of a card's reply.
 *   - A COM port is opened without sharing: while the library holds it (from the first
 *     call that names it until a call names another port or speed, or CloseConnection),
 *     other programs cannot open it, and the library cannot open a port another holds.
 *   - Once OpenServer has started a server the DLL keeps itself loaded until the process
 *     ends: FreeLibrary returns at once and leaves it in place, because its server
 *     thread cannot be stopped while the loader lock is held.
 */
#ifndef TAVEX_H
#define TAVEX_H

/* Version of this header and of the library built with it; TAVEX_VERSION is
 * major * 10000 + minor * 100 + patch, for comparisons in the preprocessor. The build
 * checks that these agree with the project's version.                                   */
#define TAVEX_VERSION_MAJOR 1
#define TAVEX_VERSION_MINOR 0
#define TAVEX_VERSION_PATCH 0
#define TAVEX_VERSION (TAVEX_VERSION_MAJOR * 10000 + TAVEX_VERSION_MINOR * 100 + TAVEX_VERSION_PATCH)

/* Results of the sending exports (see "Results of the sending exports" above). */
#define TAVEX_RESULT_CONFIRMED 0       /* the card confirmed the command */
#define TAVEX_RESULT_FAILED 1          /* failed without a usable answer (arguments, line, reply) */
#define TAVEX_RESULT_NO_REPLY 2        /* no reply within the time-out, or the serial read failed */
#define TAVEX_RESULT_REFUSED 3         /* the card refused the command (status "2") */
#define TAVEX_RESULT_REFUSED_STATUS3 4 /* the card refused the command (status "3", network only) */
#define TAVEX_RESULT_LINE_NOT_OPEN 102 /* calling-service family: the serial line is not open */
#define TAVEX_RESULT_NOT_SENT 201      /* calling-service family: the text or prompt was not sent */

/* One line of English for a result, for messages and logs, e.g. TavexResultText(2) is
 * "no reply from the card within the time-out (or the serial read failed)". Any other
 * number gives "not a Tavex result". Defined here rather than exported, so hosts get it
 * from the header alone and the export table stays as it is. */
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L)
#define TAVEX_INLINE inline
#elif defined(__GNUC__)
#define TAVEX_INLINE __inline__
#elif defined(_MSC_VER)
#define TAVEX_INLINE __inline
#else
#define TAVEX_INLINE
#endif
static TAVEX_INLINE const char* TavexResultText(int result) {
    switch (result) {
        case TAVEX_RESULT_CONFIRMED:
            return "the card confirmed the command";
        case TAVEX_RESULT_FAILED:
            return "failed without a usable answer (bad arguments, no connection or port, no recognised "
                   "reply, or not offered on this line)";
        case TAVEX_RESULT_NO_REPLY:
            return "no reply from the card within the time-out (or the serial read failed)";
        case TAVEX_RESULT_REFUSED:
            return "the card refused the command (status 2)";
        case TAVEX_RESULT_REFUSED_STATUS3:
            return "the card refused the command (status 3)";
        case TAVEX_RESULT_LINE_NOT_OPEN:
            return "the serial line is not open";
        case TAVEX_RESULT_NOT_SENT:
            return "not sent";
        default:
            return "not a Tavex result";
    }
}

/* ================================================================ what the wire carries
 * Facts of the wire format for hosts that check their arguments before a call, as the
 * tavex command does: a call with more than these gives 1 and sends nothing. Text sizes
 * count the GBK bytes without the terminator. (Each is checked against the library's
 * own encoders by the project's tests.)                                                  */
#define TAVEX_CARD_UDP_PORT 8800      /* the card's port for UDP datagrams (net mode 1) */
#define TAVEX_CARD_TCP_PORT 8900      /* the card's port for TCP connections (net mode 2) */
#define TAVEX_DEFAULT_LOCAL_PORT 8801 /* local port of UDP sends until BindNetworkCard */
#define TAVEX_DEFAULT_TIMEOUT_MS 100  /* send and receive time-out until set */
#define TAVEX_MIN_TIMEOUT_MS 10       /* shorter time-outs are taken as this */
#define TAVEX_FRAME_MAX_BYTES 3000    /* the longest frame on any line */
#define TAVEX_MAX_UID 999999999       /* material numbers (uid) are nine decimal digits */
/* SendInternalText_: one text in one frame over the network and RS232, and on RS485. */
#define TAVEX_INTERNAL_TEXT_MAX_BYTES 2919
#define TAVEX_INTERNAL_TEXT_MAX_BYTES_RS485 2898
/* SendMulInternalText_: a batch of count texts (count >= 2) travels in one frame of at
 * most 2048 payload bytes, each text taking 62 bytes besides its own and the batch 3 more,
 * on every line: together the texts may have this many bytes. */
#define TAVEX_INTERNAL_TEXT_BATCH_MAX_BYTES(count) (2048 - 62 * (count)-3)
#define TAVEX_COLLECTED_DATA_MAX_BYTES 255  /* SendCollectionData_: a one-byte length */
#define TAVEX_COORDINATE_TEXT_MAX_BYTES 255 /* SendCoordinateText_Net: a one-byte length */
/* SendLineUp_ and SendLineUp2_Net (its last page): 2 bytes fewer with flash. */
#define TAVEX_LINE_UP_MAX_BYTES 246
#define TAVEX_PROGRAM_TEXT_MAX_BYTES 2916 /* AddTemplate_InternalText */
/* SendContent2BarScreen_Com: a frame of this many bytes for the screens it takes, at most
 * TAVEX_FRAME_MAX_BYTES. A text of n bytes takes n / (2 * charsPerScreen) screens rounded
 * up, and more where a double-byte character would straddle a screen's end. */
#define TAVEX_BAR_SCREEN_FRAME_BYTES(charsPerScreen, screens) (19 + 4 * ((charsPerScreen) + 3) * (screens))
/* Image groups go in fragments of this many bytes of planes, one frame each: an image of
 * width x height pixels gives width * height / 8 bytes per colour plane (1, 2 and 3
 * planes for colour modes 0, 1 and 2), a group the sum of its images. */
#define TAVEX_IMAGE_FRAGMENT_BYTES 2048
/* Pauses after each frame of a command of several frames (TCP, server connection); on
 * serial lines the pause is ReceiveTimeOut / 2 ms. */
#define TAVEX_TCP_FRAME_PAUSE_MS 40
#define TAVEX_SERVER_FRAME_PAUSE_MS 20
/* ================================================================ end of the wire facts */

#if defined(_WIN32) && !defined(_WIN64)
#define TAVEX_CALL __stdcall
#else
#define TAVEX_CALL
#endif

#if defined(_WIN32)
#define TAVEX_API /* exported through the module-definition file */
#elif defined(__GNUC__)
#define TAVEX_API __attribute__((visibility("default")))
#else
#define TAVEX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------- settings
 * Setters never fail. Time-outs below 10 ms become 10 ms. Defaults at load: send and
 * receive time-out 100 ms, one attempt, UDP from any local address, port 8801.          */

/* Send time-out and receive time-out, milliseconds. */
TAVEX_API void TAVEX_CALL SetTimeOut(int sendTimeOut, int receiveTimeOut);
/* Sets both time-outs to the same value. */
TAVEX_API void TAVEX_CALL SetReceiveTimeOut(int timeOut);
/* Number of re-sends: 0 means one attempt, 2 up to three; negative values mean one.
 * Returns its argument. */
TAVEX_API int TAVEX_CALL SetReSendTimes(int sendTimes);
/* Local address and port of UDP sends. "127.0.0.1" (the default) means any local address;
 * a text that is not a dotted IPv4 address leaves the choice of address to the system.
 * A null ip keeps the previous address. Only the low 16 bits of port are used.
 * Each thread keeps one UDP socket for its sends, bound as set here (a change makes a new
 * one at its next send) and closed when the thread ends. While another thread or program
 * holds the local port, a thread's sends leave from a port the system chooses; the thread
 * keeps that socket and tries the port again only after the next BindNetworkCard call.
 * Returns port. */
TAVEX_API int TAVEX_CALL BindNetworkCard(const char* ip, int port);
/* Accepted for compatibility; has no effect. */
TAVEX_API void TAVEX_CALL SetChnCodeMode(int codeMode);

/* Maps port "COM<comPort>" to a device path, e.g. "/dev/ttyUSB0" or a stable
 * "/dev/serial/by-id/..." link (on Windows e.g. "\\\\.\\COM12"). Without a mapping COM<n>
 * is /dev/ttyS<n-1> on Linux and \\.\COM<n> on Windows. A null or empty path removes the
 * mapping. The mapping is used the next time that port is opened; a port already open
 * stays where it is until a call names another port or speed.
 * Returns 0, or 1 for comPort < 1 or a path longer than 4095 bytes. */
TAVEX_API int TAVEX_CALL MapComPort(int comPort, const char* devicePath);

/* ---------------------------------------------------------------- card connection server
 * OpenServer listens on the TCP port for cards that connect to the host, greets each with
 * the host's clock and registers it by its IP address, for net mode 3. Returns 0 once it
 * listens, and also when a server of this library already listens on the port (that one
 * goes on serving, its cards stay registered); 1 when the port cannot be bound or listened
 * on (another program has it). It listens with the largest backlog the system allows, so
 * a fleet reconnecting at once is not lost (on Linux, raise net.core.somaxconn and the
 * descriptor limit for more than a few thousand cards).
 * A card that closes its connection is forgotten at once: sends to it give 1 until it
 * connects again. No card, silent or gone, holds up the others.
 * CloseServer stops every running server and closes the card connections; returns 0
 * promptly whatever the time-outs (a net mode 3 send still waiting for its card's
 * answer ends at once with 2). */
TAVEX_API int TAVEX_CALL OpenServer(int port);
TAVEX_API int TAVEX_CALL CloseServer(void);
/* Writes the IP addresses of the cards registered with the card server as dotted texts,
 * comma-separated in the order the cards connected, zero-terminated. Returns how many
 * there are (0, with "" written, when there are none), or minus the buffer size needed
 * (terminating zero included) when buffer is null or size is too small; nothing is
 * written then. Should memory run out, it returns 0 with "" written where there is room. */
TAVEX_API int TAVEX_CALL GetServerCards(char* buffer, int size);
/* Waits, without polling, for the list GetServerCards gives to change. The list's change
 * number starts at 0 at load and counts up (past 2147483647 it starts again at 0) each
 * time a card is registered or dropped. Returns it as soon as it differs from seen, or,
 * after timeoutMs (0 .. 60000; beyond, the nearer bound), the current number. Pass the
 * last number it returned (0 the first time), then read the list with GetServerCards.
 * Any thread may wait; CloseServer wakes waiters (the list changes). Do not unload the
 * library while a thread waits here. */
TAVEX_API int TAVEX_CALL WaitServerCardsChange(int seen, int timeoutMs);
/* Closes the connection of the card registered under ip (dotted text, as GetServerCards
 * writes it) and forgets the card, for a host that knows the card is held elsewhere or
 * its connection is dead: sends to it give 1 until it connects again. Returns 0, or 1
 * when no card is registered under ip (a null ip included).
 * When the host runs out of descriptors, a card connecting to the server is turned away
 * at once (its connection closed, so it can dial another host) while the cards already
 * registered go on being served. */
TAVEX_API int TAVEX_CALL DropServerCard(const char* ip);

/* ---------------------------------------------------------------- trace
 * SetTraceCallback(callback, context) has the library tell the host of every frame it
 * writes and every answer it reads, on every line, until it is called with a null
 * callback (the default: no trace, and no cost). Each event comes as one call of
 * callback(event, context); the event and what it points to are valid during that call
 * only. The event's kind:
 *   TAVEX_TRACE_ATTEMPT    an attempt of a call begins (attempt counts from 1);
 *   TAVEX_TRACE_WRITTEN    bytes written to the line: one whole frame (over UDP a frame
 *                          longer than 1408 bytes goes as several datagrams, told once);
 *   TAVEX_TRACE_READ       bytes read from the line: an answer, or what the card says
 *                          first on a new TCP connection; note says when the library
 *                          leaves them aside (another sender, an earlier call's answer);
 *   TAVEX_TRACE_TIMED_OUT  the wait for an answer ran out after milliseconds;
 *   TAVEX_TRACE_NOTE       something the call met besides bytes (note says what);
 *   TAVEX_TRACE_RESULT     the call ends with result.
 * line: TAVEX_LINE_UDP, _TCP (net mode 2), _SERVER (net mode 3), _SERIAL (the `_Com`
 * exports: RS232, RS485 and bar screens) or _CALLING (the calling-service family on its
 * serial line); peer names the far end ("192.168.0.231:8800", "COM3 9600").
 * Threads: the callback runs on the thread that made the call, inside it (the call
 * waits for it and may hold the serial line or the card's connection meanwhile), and on
 * several threads at once when the host calls from several. It must not call Tavex's
 * exports (SetTraceCallback included). Once SetTraceCallback returns, no call of the
 * callback it replaced is running or will start, so its context may be freed. Frames the
 * card server writes on its own thread (its greeting to a card that connects) are not
 * traced. Returns 0. */
#define TAVEX_TRACE_ATTEMPT 1
#define TAVEX_TRACE_WRITTEN 2
#define TAVEX_TRACE_READ 3
#define TAVEX_TRACE_TIMED_OUT 4
#define TAVEX_TRACE_NOTE 5
#define TAVEX_TRACE_RESULT 6
#define TAVEX_LINE_UDP 1
#define TAVEX_LINE_TCP 2
#define TAVEX_LINE_SERVER 3
#define TAVEX_LINE_SERIAL 4
#define TAVEX_LINE_CALLING 5
typedef struct TavexTraceEvent {
    int kind;                   /* TAVEX_TRACE_... */
    int line;                   /* TAVEX_LINE_... */
    const char* peer;           /* zero-terminated, never null */
    int attempt;                /* of the call, from 1; 0 before the first */
    const unsigned char* bytes; /* WRITTEN and READ: the bytes; otherwise null */
    int length;                 /* their number */
    int milliseconds;           /* TIMED_OUT: how long the wait was */
    int result;                 /* RESULT: the call's result */
    const char* note;           /* zero-terminated, never null; "" when there is nothing to say */
} TavexTraceEvent;
typedef void(TAVEX_CALL* TavexTraceCallback)(const TavexTraceEvent* event, void* context);
TAVEX_API int TAVEX_CALL SetTraceCallback(TavexTraceCallback callback, void* context);

/* ---------------------------------------------------------------- play and device control */
TAVEX_API int TAVEX_CALL StartPlay_Net(const char* ip, int netMode);
TAVEX_API int TAVEX_CALL StartPlay_Com(const char* rs485Address, int lineType, int comPort, int baudRate);
TAVEX_API int TAVEX_CALL StopPlay_Net(const char* ip, int netMode);
TAVEX_API int TAVEX_CALL StopPlay_Com(const char* rs485Address, int lineType, int comPort, int baudRate);
TAVEX_API int TAVEX_CALL PlayShowPage_Net(const char* ip, int netMode, int page);
TAVEX_API int TAVEX_CALL PlayShowPage_Com(const char* rs485Address, int lineType, int comPort, int baudRate, int page);
/* state 1 and 2 switch the relay (card-defined meaning); relay numbers 1..8. */
TAVEX_API int TAVEX_CALL RelaySwitch_Net(const char* ip, int netMode, int relayNo, int state);
TAVEX_API int TAVEX_CALL RelaySwitch_Com(const char* rs485Address, int lineType, int comPort, int baudRate, int relayNo,
                                         int state);
/* delay 1..16 (card-defined unit); other values clear the delay. */
TAVEX_API int TAVEX_CALL RelayDelay_Net(const char* ip, int netMode, int relayNo, int delay);
TAVEX_API int TAVEX_CALL RelayDelay_Com(const char* rs485Address, int lineType, int comPort, int baudRate, int relayNo,
                                        int delay);
/* StartPlay_Com, StopPlay_Com and SetBright_Com are not offered on RS485 (result 1). */
TAVEX_API int TAVEX_CALL SetBright_Net(const char* ip, int netMode, int option, int level);
TAVEX_API int TAVEX_CALL SetBright_Com(const char* rs485Address, int lineType, int comPort, int baudRate, int option,
                                       int level);

/* ---------------------------------------------------------------- collected data */
TAVEX_API int TAVEX_CALL SendCollectionData_Net(const char* text, const char* ip, int netMode, int typeNo, int extra1,
                                                int extra2, int extra3);
TAVEX_API int TAVEX_CALL SendCollectionData_Com(const char* text, const char* rs485Address, int lineType, int comPort,
                                                int baudRate, int typeNo, int extra1, int extra2, int extra3);
TAVEX_API int TAVEX_CALL SendMulCollectionData_Net(const char* text, const char* ip, int netMode, int typeNo, int spare,
                                                   int extra1, int extra2, int extra3, int index, int total);
TAVEX_API int TAVEX_CALL SendMulCollectionData_Com(const char* text, const char* rs485Address, int lineType,
                                                   int comPort, int baudRate, int typeNo, int spare, int extra1,
                                                   int extra2, int extra3, int index, int total);

/* ---------------------------------------------------------------- internal text */
TAVEX_API int TAVEX_CALL SendInternalText_Net(const char* text, const char* ip, int netMode, int width, int height,
                                              int uid, int colourMode, int head1, int head2, int head3, int extra1,
                                              int extra2, int extra3, int optionDigit, int switchFlag, int rawByte);
TAVEX_API int TAVEX_CALL SendInternalText_Net_Custom(const char* text, const char* ip, int netMode, int width,
                                                     int height, int uid, int colourMode, int head1, int head2,
                                                     int head3, int extra1, int extra2, int extra3, int optionDigit,
                                                     int switchValue);
TAVEX_API int TAVEX_CALL SendInternalText_Com(const char* text, const char* rs485Address, int lineType, int comPort,
                                              int baudRate, int width, int height, int uid, int colourMode, int head1,
                                              int head2, int head3, int extra1, int extra2, int extra3, int optionDigit,
                                              int switchFlag, int rawByte);
TAVEX_API int TAVEX_CALL SendMulInternalText_Net(const char* text, const char* ip, int netMode, int width, int height,
                                                 int uid, int colourMode, int head1, int head2, int head3, int extra1,
                                                 int extra2, int extra3, int optionDigit, int switchFlag, int rawByte,
                                                 int index, int total);
TAVEX_API int TAVEX_CALL SendMulInternalText_Com(const char* text, const char* rs485Address, int lineType, int comPort,
                                                 int baudRate, int width, int height, int uid, int colourMode,
                                                 int head1, int head2, int head3, int extra1, int extra2, int extra3,
                                                 int optionDigit, int switchFlag, int rawByte, int index, int total);

/* ---------------------------------------------------------------- voice */
TAVEX_API int TAVEX_CALL PlayVoice_Net(const char* text, const char* ip, const char* rs485Address, int netMode,
                                       int forwardPort);
TAVEX_API int TAVEX_CALL PlayVoice2_Net(const char* text, const char* ip, const char* rs485Address, int netMode,
                                        int forwardPort, int volume, int soundPrefix, int voiceTag);
TAVEX_API int TAVEX_CALL PlayVoice_Com(const char* text, const char* rs485Address, int lineType, int comPort,
                                       int baudRate);
TAVEX_API int TAVEX_CALL PlayVoice2_Com(const char* text, const char* rs485Address, int lineType, int comPort,
                                        int baudRate, int volume, int soundPrefix, int voiceTag);

/* ---------------------------------------------------------------- queue-calling lines */
TAVEX_API int TAVEX_CALL SendLineUp_Net(const char* text, const char* ip, int netMode, int stopTime, int colour,
                                        int windowNo, int flash);
TAVEX_API int TAVEX_CALL SendLineUp2_Net(const char* text, const char* ip, int netMode, int stopTime, int colour,
                                         int windowNo, int flash, int charsPerPage);
TAVEX_API int TAVEX_CALL SendLineUp_Com(const char* text, const char* rs485Address, int lineType, int comPort,
                                        int baudRate, int stopTime, int colour, int windowNo, int flash);

/* ---------------------------------------------------------------- date, time and clock check */
TAVEX_API int TAVEX_CALL SendDateTime_Net(const char* ip, int netMode, int uid, int colourMode, int d1, int d2, int d3,
                                          int d4, int d5, int d6, int d7, int d8, int d9, int d10, int head3,
                                          int rawByte);
TAVEX_API int TAVEX_CALL SendDateTime_Com(const char* rs485Address, int lineType, int comPort, int baudRate, int uid,
                                          int colourMode, int d1, int d2, int d3, int d4, int d5, int d6, int d7,
                                          int d8, int d9, int d10, int head3, int rawByte);
TAVEX_API int TAVEX_CALL TimeCheck_Net(const char* ip, int netMode);
TAVEX_API int TAVEX_CALL TimeCheck_Com(const char* rs485Address, int lineType, int comPort, int baudRate);

/* ---------------------------------------------------------------- coordinate text */
TAVEX_API int TAVEX_CALL SendCoordinateText_Net(const char* text, const char* ip, int netMode, int x, int y, int extra1,
                                                int extra2, int extra3);

/* ---------------------------------------------------------------- bar screens (RS232 only) */
TAVEX_API int TAVEX_CALL SetParams4BarScreen_Com(int lineType, int comPort, int baudRate, int address, int value1,
                                                 int value2, int choice, int level, int switchValue);
TAVEX_API int TAVEX_CALL SendContent2BarScreen_Com(const char* text, int lineType, int comPort, int baudRate,
                                                   int address, int colour, int charsPerScreen, int totalScreens,
                                                   int subScreenNo, int loopTimes, int moveIn, int moveOut,
                                                   int stopTime, int speed, int flashStart, int flashLength,
                                                   int powerOffSave);

/* ---------------------------------------------------------------- display programs
 * One program per process, built in memory and sent whole: pages (AddShowPage), each with
 * areas (AddArea, x and width in pixels, sent in units of 8), each with templates (the
 * AddTemplate_ calls, which always add to the named page's last area). Builders return
 * 0, or 1 with the program unchanged: no such page, no area yet, a second area while the
 * last one is still empty, or a null text. Adding an existing page number again empties
 * that page in place. Collected-data and line-up templates get a random material number
 * 1..999999, distinct within the program (the host's rand() sequence is not touched).
 * AddTemplate_ImageGroup takes one or more image paths joined by ",".
 *
 * SendTemplateData_Net checks the whole program first and returns 1 without any traffic
 * when a page has no area, an area no template, an internal text is empty, an image group
 * has no path or an image it cannot read (so the card never gets an index whose picture
 * does not follow), an area's x/8, y, width/8 or height is outside 0..999, a uid is outside
 * 0..999999999, or the index or a template would not fit one frame (the index takes 39
 * bytes per template, at most 2981 in all; a text template at most 2916 text bytes).
 * It then sends the index frame (once more after 10 ms if it fails) and one frame per
 * template (once more at once if it fails; a second failure stops the program and is
 * returned). An image-group template
 * sends all its images as one group, without a second try; its failure stops the
 * program and is returned. On 0 the program is emptied; on
 * any other result it is kept unchanged and can be sent again.                          */
TAVEX_API int TAVEX_CALL AddShowPage(int pageNo, const char* startTime, const char* endTime, int pageParam);
TAVEX_API int TAVEX_CALL AddArea(int pageNo, int x, int y, int width, int height);
TAVEX_API int TAVEX_CALL AddTemplate_InternalText(int pageNo, const char* text, int uid, int colourMode, int p1, int p2,
                                                  int p3, int p4, int p5, int p6, int spare);
TAVEX_API int TAVEX_CALL AddTemplate_CollectData(int pageNo, const char* text, int typeNo, int colourMode, int c1,
                                                 int c2, int c3);
TAVEX_API int TAVEX_CALL AddTemplate_DateTime(int pageNo, int uid, int colourMode, int d1, int d2, int d3, int d4,
                                              int d5, int d6, int d7, int d8, int d9, int d10, int d11, int spare);
TAVEX_API int TAVEX_CALL AddTemplate_ImageGroup(int pageNo, const char* imagePaths, int uid, int colourMode, int p1,
                                                int p2, int p3);
TAVEX_API int TAVEX_CALL AddTemplate_LineUp(int pageNo, const char* text, int a3, int a4, int a5, int a6, int a7,
                                            int a8);
TAVEX_API int TAVEX_CALL SendTemplateData_Net(const char* ip, int mode);

/* ---------------------------------------------------------------- image groups and multimedia
 * Images are BMP files (uncompressed, 1/4/8/16/24/32 bits per pixel, either row order)
 * or PNG files (transparent parts count as black), converted for the area width x height
 * from the top-left corner; a colour component <= 80 sets its plane's bit, and pixels
 * beyond the image set every bit. colourMode 0 single, 1 double, 2 full colour (others count as 0).
 * SendImageGroup_: call once per image with imageNo 1..imageCount; calls before the last
 * only collect and return 0, the last sends the whole group in 2048-byte fragments. 1 and
 * nothing sent for an image that cannot be read (an open group is then dropped), for an
 * imageNo above 1 without an open group and for an image larger than the first one.
 * A new imageNo 1 and SendMultimedia_Net drop an open group; SendTemplateData_Net leaves
 * it open (a program converts its pictures on its own).
 * SendImageGroup_Com takes the serial arguments in the order of PlayImageGroup_Com.
 * SendMultimedia_Net sends one image in 960-byte fragments, each answered on its own;
 * the first fragment that is not confirmed ends the send and its result is returned
 * (longForm: low byte non-zero for the long form). */
TAVEX_API int TAVEX_CALL SendImageGroup_Net(const char* path, const char* ip, int mode, int width, int height, int uid,
                                            int colourMode, int b10, int b11, int b12, int sel35, int flag34,
                                            int imageNo, int imageCount);
TAVEX_API int TAVEX_CALL SendImageGroup_Com(const char* path, const char* rs485Address, int lineType, int comPort,
                                            int baudRate, int width, int height, int uid, int colourMode, int b10,
                                            int b11, int b12, int sel35, int flag34, int imageNo, int imageCount);
TAVEX_API int TAVEX_CALL PlayImageGroup_Net(const char* ip, int mode, int p1, int p2, int p3, int p4, int p5, int p6,
                                            int p7, int p8, int p9, int p10);
TAVEX_API int TAVEX_CALL PlayImageGroup_Com(const char* rs485Address, int lineType, int comPort, int baudRate, int p1,
                                            int p2, int p3, int p4, int p5, int p6, int p7, int p8, int p9, int p10);
TAVEX_API int TAVEX_CALL SendMultimedia_Net(const char* path, const char* ip, int mode, int longForm, int x, int y,
                                            int width, int height, int colourMode, int a10, int a11);

/* ---------------------------------------------------------------- calling-service family
 * Queue-calling window displays on one serial line (the same port object the `_Com`
 * exports use). OpenConnection opens "COM<port>" at baudRate (0, or 102 if it did not
 * open) and binds the outside voice module (libVoicePlay.so through the dynamic loader's
 * normal search on Linux; VoicePlay.dll from the application directory or System32 on
 * Windows, never the current directory). Only LED type 2 acts: InitLED sets the window
 * width (width / 16 modules), SetLedShowStyle the effect, SendStrToLed sends one text to
 * one window (one attempt; 0 accepted, 1 no or unaccepted reply, 2 read failed, 3 refused,
 * 201 not sent: line not open, write failed, text too large), ClearLED blanks every window
 * written to. SendAudio passes its arguments to the voice module's "SendAudio" entry and
 * returns its result, or 201 when no entry is bound. Every call is logged to
 * cs_logs/CallingService<yyyymmdd>.log under the current working directory; logging
 * never fails a call. One thread at a time.                                             */
TAVEX_API int TAVEX_CALL OpenConnection(const char* deviceModel, int portType, int port, int baudRate,
                                        int connectionType, int timeout, signed char extendedPort);
TAVEX_API int TAVEX_CALL CloseConnection(void);
TAVEX_API int TAVEX_CALL InitLED(int ledType, int left, int top, int width, int height, int rows, int cols);
TAVEX_API int TAVEX_CALL ClearLED(int ledType);
TAVEX_API int TAVEX_CALL SetLedShowStyle(int ledType, const char* logicId, int speed, int wait, int in, int format);
TAVEX_API int TAVEX_CALL SendStrToLed(int ledType, int ledNo, const char* logicId, int where, int cols,
                                      const char* pcString);
TAVEX_API int TAVEX_CALL GetDeviceStatus(const char* deviceStatus);
TAVEX_API int TAVEX_CALL SendAudio(int audioType, int audioNo, const char* queueNo, int wndNo);

#ifdef __cplusplus
}
#endif

#endif /* TAVEX_H */
