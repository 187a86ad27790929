// SPDX-License-Identifier: Apache-2.0
#include "call_line.h"

CallLine CallLine::Net(const QByteArray& ip, int netMode) {
    const QString card = QString::fromLatin1(ip);
    switch (netMode) {
        case 2:
            return {Kind::Tcp, card, QStringLiteral("TCP %1:8900").arg(card)};
        case 3:
            return {Kind::Server, card, QStringLiteral("服务器连接 %1").arg(card)};
        default:
            return {Kind::Udp, card, QStringLiteral("UDP %1:8800").arg(card)};
    }
}

CallLine CallLine::Com(const QByteArray& rs485Address, int lineType, int comPort, int baudRate) {
    const QString address = QString::fromLatin1(rs485Address);
    if (lineType == 2) {
        return {Kind::Serial, address, QStringLiteral("COM%1 RS485 %2 地址%3").arg(comPort).arg(baudRate).arg(address)};
    }
    return {Kind::Serial, address, QStringLiteral("COM%1 RS232 %2").arg(comPort).arg(baudRate)};
}

CallLine CallLine::Local() { return {Kind::Local, {}, QStringLiteral("本机")}; }

CallLine CallLine::Listening(int port) { return {Kind::Listening, {}, QStringLiteral("本机端口 %1").arg(port)}; }

CallLine CallLine::CallingService() { return {Kind::CallingService, {}, QStringLiteral("叫号服务串口")}; }
