// SPDX-License-Identifier: Apache-2.0
// The way a call reaches its card, as the call log names it: "UDP 127.0.0.2:8800",
// "服务器连接 127.0.0.2", "COM1 RS485 9600 地址1", "本机" for calls that send nothing.
#pragma once

#include <QByteArray>
#include <QString>

struct CallLine {
    enum class Kind { Local, Udp, Tcp, Server, Serial, Listening, CallingService };
    Kind kind = Kind::Local;
    QString card;  // the card's IP text (network) or RS485 address (serial)
    QString text;

    // netMode as the _Net exports take it: 2 TCP, 3 the card's server connection, else UDP.
    static CallLine Net(const QByteArray& ip, int netMode);
    // lineType 2 RS485, else RS232.
    static CallLine Com(const QByteArray& rs485Address, int lineType, int comPort, int baudRate);
    static CallLine Local();
    static CallLine Listening(int port);
    static CallLine CallingService();

    bool viaServer() const { return kind == Kind::Server; }
};
