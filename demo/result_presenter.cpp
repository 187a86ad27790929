// SPDX-License-Identifier: Apache-2.0
#include "result_presenter.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

#include "tavex.h"

namespace {

const QString kSystemNotice = QStringLiteral("系统提示");

void Show(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace

QString ResultPresenter::applicationTitle() { return QStringLiteral("Pixavo"); }

void ResultPresenter::styleA(const QString& title, const QString& text, bool success) const {
    Show(nullptr, success ? QMessageBox::Information : QMessageBox::Warning, title, text);
}

void ResultPresenter::styleAInformation(const QString& title, const QString& text) const {
    Show(nullptr, QMessageBox::Information, title, text);
}

void ResultPresenter::styleB(const QString& text, bool success) const {
    Show(window_, success ? QMessageBox::Information : QMessageBox::Warning, kSystemNotice, text);
}

void ResultPresenter::styleC(const QString& text) const {
    Show(nullptr, QMessageBox::NoIcon, applicationTitle(), text);
}

void ResultPresenter::sent(int result) const {
    styleA(kSystemNotice, result == 0 ? QStringLiteral("发送成功") : QStringLiteral("发送失败"), result == 0);
}

QString TemplateResultText(int result) {
    // What the program send's results mean; 1 also comes from the check that refuses an
    // incomplete program before anything is sent.
    switch (result) {
    case 0: return QStringLiteral("发送成功(返回0)");
    case 1: return QStringLiteral("未发送：节目不完整或图片无法读取，或发送出错(返回1)");
    case 2: return QStringLiteral("控制卡无应答(返回2)");
    case 3:
    case 4: return QStringLiteral("控制卡拒收节目(返回%1)").arg(result);
    case 5: return QStringLiteral("未找到所提供的IP(返回5)");
    default: return QStringLiteral("发送失败(返回%1)").arg(result);
    }
}

void ResultPresenter::templateResult(int result) const { styleB(TemplateResultText(result), result == 0); }

void ResultPresenter::conversionError(const FieldConversionError& error) const {
    const QString text =
        error.range ? QStringLiteral("“%1”的内容“%2”超出范围 %3–%4，未发送。")
                          .arg(error.field, error.text)
                          .arg(error.range->first)
                          .arg(error.range->second)
                    : QStringLiteral("“%1”的内容“%2”不是有效的整数，未发送。").arg(error.field, error.text);
    Show(window_, QMessageBox::Critical, applicationTitle(), text);
}

void ResultPresenter::notOffered(const char* exportName) const {
    Show(window_, QMessageBox::Warning, kSystemNotice,
         QStringLiteral("当前加载的动态库未提供函数 %1，未调用。").arg(QString::fromLatin1(exportName)));
}

void ResultPresenter::called(const char* exportName, int result) {
    std::fprintf(stderr, "pixavo: %s -> %d (%s)\n", exportName, result, TavexResultText(result));
}
