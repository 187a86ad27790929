// SPDX-License-Identifier: Apache-2.0
/* A fleet of cards that dial in to a card server, for the Windows leg: card i connects
 * from its own loopback address (FIRST plus i, 250 to a /24), reads the greeting,
 * answers it and every frame after it with "accepted", and connects again whenever its
 * connection ends. Runs until it is killed.
 *   tavex-card-fleet COUNT FIRST-ADDRESS SERVER-IP:PORT */
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static const unsigned char kAccepted[] = {0xFE, 0x5C, 0x4B, 0x89, 0x14, 0, 0, 0, 0x31, 0,
                                          0,    0,    0,    1,    0,    0, 0, '1',  0xFF, 0xFF};

struct Card {
    int fd;
    int greeted;
    size_t got;
};

enum { kReconnectMs = 250 };

static long long Now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

static int g_epoll;
static struct sockaddr_in g_server;
static unsigned long g_first;

static void Connect(struct Card* cards, int i) {
    struct Card* card = &cards[i];
    if (card->fd >= 0) close(card->fd);
    card->greeted = 0;
    card->got = 0;
    card->fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (card->fd < 0) return;
    struct sockaddr_in local = {0};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl((unsigned long)(g_first + (unsigned long)(i / 250) * 256 + (unsigned long)(i % 250)));
    if (bind(card->fd, (struct sockaddr*)&local, sizeof local) != 0 ||
        (connect(card->fd, (struct sockaddr*)&g_server, sizeof g_server) != 0 && errno != EINPROGRESS)) {
        close(card->fd);
        card->fd = -1;
        return;
    }
    struct epoll_event event = {0};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.u32 = (unsigned)i;
    epoll_ctl(g_epoll, EPOLL_CTL_ADD, card->fd, &event);
}

int main(int argc, char** argv) {
    char serverIp[64];
    int port = 0;
    struct in_addr first;
    if (argc != 4 || sscanf(argv[3], "%63[^:]:%d", serverIp, &port) != 2 || inet_pton(AF_INET, argv[2], &first) != 1) {
        fprintf(stderr, "usage: %s COUNT FIRST-ADDRESS SERVER-IP:PORT\n", argv[0]);
        return 2;
    }
    const int count = atoi(argv[1]);
    g_first = ntohl(first.s_addr);
    g_server.sin_family = AF_INET;
    g_server.sin_port = htons((unsigned short)port);
    inet_pton(AF_INET, serverIp, &g_server.sin_addr);
    g_epoll = epoll_create1(EPOLL_CLOEXEC);
    struct Card* cards = calloc((size_t)count, sizeof *cards);
    if (cards == NULL || g_epoll < 0) return 1;
    for (int i = 0; i < count; ++i) {
        cards[i].fd = -1;
        Connect(cards, i);
    }
    struct epoll_event events[256];
    unsigned char buffer[4096];
    long long lastPass = Now();
    for (;;) {
        const int ready = epoll_wait(g_epoll, events, 256, kReconnectMs);
        for (int e = 0; e < ready; ++e) {
            struct Card* card = &cards[events[e].data.u32];
            if (card->fd < 0) continue;
            const ssize_t got = recv(card->fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got <= 0) {
                if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                /* Refused (the server is not listening yet) or ended: again at the next pass. */
                close(card->fd);
                card->fd = -1;
                continue;
            }
            if (!card->greeted) {
                card->got += (size_t)got;
                if (card->got < 42) continue;
                card->greeted = 1;
            }
            send(card->fd, kAccepted, sizeof kAccepted, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        if (Now() - lastPass >= kReconnectMs) {
            lastPass = Now();
            for (int i = 0; i < count; ++i) {
                if (cards[i].fd < 0) Connect(cards, i);
            }
        }
    }
}
