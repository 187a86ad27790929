// SPDX-License-Identifier: Apache-2.0
// The virtual card as a child process of a window test: started with its events and
// state in a temporary directory, stopped by its process id.
#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class CardProcess {
public:
    // Starts tavex-cardsim (path from TAVEX_CARDSIM) with args plus its output files;
    // "{dir}" in an argument becomes the card's directory. Returns false with the
    // card's output in error() when it did not get ready.
    bool start(QStringList args);
    // Ends the card (SIGTERM, then SIGKILL after 5 s); its files stay readable.
    void stop();
    ~CardProcess() { stop(); }

    QString dir() const { return dir_.path(); }
    QString error() const { return error_; }
    // The JSON event lines so far.
    QStringList events() const;
    // Event lines containing every piece.
    QStringList eventsWith(const QStringList& pieces) const;
    int frameCount() const { return static_cast<int>(eventsWith({QStringLiteral("\"event\":\"frame\"")}).size()); }
    QString state() const;

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString error_;
};
