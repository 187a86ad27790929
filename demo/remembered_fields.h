// SPDX-License-Identifier: Apache-2.0
// The values a technician types again at every start, kept between starts with
// QSettings: the card's IP and material UID, the area, the pixel colour, the server port,
// the serial line, the pictures and the tab. Command-line options still win at start.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class QTabWidget;
class QWidget;

class RememberedFields {
public:
    // The fields' current values are their defaults.
    RememberedFields(QWidget* window, QTabWidget* tabs);

    void restore() const;
    void save() const;
    // Puts every field back to its default and forgets what was kept.
    void reset() const;

    // The object names of the fields kept.
    static QStringList fieldNames();

private:
    QWidget* window_;
    QTabWidget* tabs_;
    QHash<QString, QString> defaults_;
    QString defaultTab_;
};
