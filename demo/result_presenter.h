// SPDX-License-Identifier: Apache-2.0
// How a click's outcome is shown: the three result styles, the template result texts,
// conversion errors and exports the loaded library does not offer.
#pragma once

#include <QString>

#include "field_reader.h"

class QWidget;

class ResultPresenter {
public:
    explicit ResultPresenter(QWidget* window) : window_(window) {}

    // Style A: application-owned box; information icon on success, warning otherwise.
    void styleA(const QString& title, const QString& text, bool success) const;
    // Style A with a fixed information icon (the collected-data server send).
    void styleAInformation(const QString& title, const QString& text) const;
    // Style B: owned by the window, titled "系统提示".
    void styleB(const QString& text, bool success) const;
    // Style C: plain dialog with an OK button, the application's title, no icon.
    void styleC(const QString& text) const;
    // The common outcome: style A "系统提示", "发送成功" / "发送失败".
    void sent(int result) const;

    // The texts of a program send's result.
    void templateResult(int result) const;
    void conversionError(const FieldConversionError& error) const;
    void notOffered(const char* exportName) const;
    // One line on standard error for every call made, so a terminal shows what each
    // click returned and what that number means.
    static void called(const char* exportName, int result);

    static QString applicationTitle();

private:
    QWidget* window_;
};

// The text shown for a program send's result, with the result's number.
QString TemplateResultText(int result);
