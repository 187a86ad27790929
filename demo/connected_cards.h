// SPDX-License-Identifier: Apache-2.0
// The cards connected to the library's card server, beside the server buttons: asked
// from the library (GetServerCards) twice a second while the server is open, never while
// a call is under way (a send through the server holds the card list until its answer).
// Cards that arrive or leave are written to the call log.
#pragma once

#include <QListWidget>
#include <QStringList>
#include <QTimer>

class CommandContext;

class ConnectedCards : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kPollMs = 500;

    explicit ConnectedCards(const CommandContext& context, QWidget* parent = nullptr);

    // Follows the server from now on, or stops and empties the list.
    void setServerOpen(bool open);
    void refresh();
    QStringList cards() const { return cards_; }

private:
    const CommandContext& context_;
    QTimer poll_;
    QStringList cards_;
};
