// SPDX-License-Identifier: Apache-2.0
#include "connected_cards.h"

#include "command_context.h"

ConnectedCards::ConnectedCards(const CommandContext& context, QWidget* parent)
    : QListWidget(parent), context_(context) {
    setObjectName(QStringLiteral("lstConnectedCards"));
    setAccessibleName(QStringLiteral("已连接的控制卡"));
    setToolTip(QStringLiteral("已连接到本机服务的控制卡(打开服务后每半秒更新)"));
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &ConnectedCards::refresh);
}

void ConnectedCards::setServerOpen(bool open) {
    if (open) {
        poll_.start();
        refresh();
        return;
    }
    poll_.stop();
    if (!cards_.isEmpty()) context_.log().addNote(QStringLiteral("本机服务已停止，控制卡连接已关闭"));
    cards_.clear();
    clear();
}

void ConnectedCards::refresh() {
    if (context_.runner().busy() || !context_.binding().isLoaded()) return;
    const QStringList now = context_.connectedCards();
    if (now == cards_) return;
    for (const QString& card : now) {
        if (!cards_.contains(card)) context_.log().addNote(QStringLiteral("控制卡%1已连接到本机服务").arg(card));
    }
    for (const QString& card : cards_) {
        if (!now.contains(card)) context_.log().addNote(QStringLiteral("控制卡%1已断开").arg(card));
    }
    cards_ = now;
    clear();
    addItems(cards_);
}
