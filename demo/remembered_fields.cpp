// SPDX-License-Identifier: Apache-2.0
#include "remembered_fields.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>

namespace {

const QString kGroup = QStringLiteral("fields");
const QString kTabKey = QStringLiteral("tab");
const QString kColourPrefix = QStringLiteral("rgPixelColor");

// A field's value as text: a line's text, a drop-down's item, the checked colour.
QString ValueOf(QWidget* window, const QString& name) {
    if (name == kColourPrefix) {
        for (int i = 0; i < 3; ++i) {
            if (auto* radio = window->findChild<QRadioButton*>(kColourPrefix + QString::number(i));
                radio && radio->isChecked()) {
                return QString::number(i);
            }
        }
        return QStringLiteral("0");
    }
    if (auto* edit = window->findChild<QLineEdit*>(name)) return edit->text();
    if (auto* box = window->findChild<QComboBox*>(name)) return box->currentText();
    return {};
}

void SetValue(QWidget* window, const QString& name, const QString& value) {
    if (name == kColourPrefix) {
        if (auto* radio = window->findChild<QRadioButton*>(kColourPrefix + value)) radio->setChecked(true);
        return;
    }
    if (auto* edit = window->findChild<QLineEdit*>(name)) {
        edit->setText(value);
    } else if (auto* box = window->findChild<QComboBox*>(name)) {
        if (const int i = box->findText(value); i >= 0) box->setCurrentIndex(i);
    }
}

}  // namespace

QStringList RememberedFields::fieldNames() {
    return {QStringLiteral("lbEditCardIP"),
            QStringLiteral("lbEditUID"),
            QStringLiteral("lbEditAreaWide"),
            QStringLiteral("lbEditAreaHeight"),
            kColourPrefix,
            QStringLiteral("lbEditServerPort"),
            QStringLiteral("cmbRSType"),
            QStringLiteral("lbEditComPort"),
            QStringLiteral("lbEditComBaudRate"),
            QStringLiteral("lbEditRS485Address"),
            QStringLiteral("edtPicture1"),
            QStringLiteral("edtPicture2"),
            QStringLiteral("edtPicture3")};
}

RememberedFields::RememberedFields(QWidget* window, QTabWidget* tabs) : window_(window), tabs_(tabs) {
    for (const QString& name : fieldNames()) defaults_.insert(name, ValueOf(window_, name));
    defaultTab_ = tabs_->tabText(tabs_->currentIndex());
}

void RememberedFields::restore() const {
    QSettings settings;
    settings.beginGroup(kGroup);
    for (const QString& name : fieldNames()) {
        if (settings.contains(name)) SetValue(window_, name, settings.value(name).toString());
    }
    const QString tab = settings.value(kTabKey).toString();
    for (int i = 0; i < tabs_->count(); ++i) {
        if (tabs_->tabText(i) == tab) tabs_->setCurrentIndex(i);
    }
}

void RememberedFields::save() const {
    QSettings settings;
    settings.beginGroup(kGroup);
    for (const QString& name : fieldNames()) settings.setValue(name, ValueOf(window_, name));
    settings.setValue(kTabKey, tabs_->tabText(tabs_->currentIndex()));
}

void RememberedFields::reset() const {
    QSettings settings;
    settings.remove(kGroup);
    for (const QString& name : fieldNames()) SetValue(window_, name, defaults_.value(name));
    for (int i = 0; i < tabs_->count(); ++i) {
        if (tabs_->tabText(i) == defaultTab_) tabs_->setCurrentIndex(i);
    }
}
