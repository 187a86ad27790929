// SPDX-License-Identifier: Apache-2.0
// How a click's outcome is shown: the three result styles, the template result texts,
// field errors and exports the loaded library does not offer. Every box also goes into
// the call log, and a detail the click's call left (why a card was not reached, what a
// number means for a large group) is added below the box's own text.
#pragma once

#include <QString>

#include "field_reader.h"

class CallLog;
class QWidget;

class ResultPresenter {
public:
    ResultPresenter(QWidget* window, CallLog& log) : window_(window), log_(log) {}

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
    void fieldError(const FieldError& error) const;
    void notOffered(const char* exportName) const;

    // A sentence for the next box of this click, below its text; cleared when shown.
    void addDetail(const QString& detail) const;
    void clearDetail() const { detail_.clear(); }

    static QString applicationTitle();

private:
    void show(QWidget* owner, int icon, const QString& title, const QString& text) const;

    QWidget* window_;
    CallLog& log_;
    mutable QString detail_;
};

// The text shown for a program send's result, with the result's number.
QString TemplateResultText(int result);
