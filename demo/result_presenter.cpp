// SPDX-License-Identifier: Apache-2.0
#include "result_presenter.h"

#include <QApplication>
#include <QMessageBox>

#include "call_log.h"

namespace {

const QString kSystemNotice = QStringLiteral("系统提示");

}  // namespace

QString ResultPresenter::applicationTitle() { return QStringLiteral("Pixavo"); }

void ResultPresenter::show(QWidget* owner, int icon, const QString& title, const QString& text) const {
    const QString shown = detail_.isEmpty() ? text : text + QLatin1Char('\n') + detail_;
    detail_.clear();
    log_.addBox(title, shown);
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), title, shown, QMessageBox::Ok, owner);
    box.exec();
}

void ResultPresenter::addDetail(const QString& detail) const {
    detail_ = detail_.isEmpty() ? detail : detail_ + QLatin1Char('\n') + detail;
}

void ResultPresenter::styleA(const QString& title, const QString& text, bool success) const {
    show(nullptr, success ? QMessageBox::Information : QMessageBox::Warning, title, text);
}

void ResultPresenter::styleAInformation(const QString& title, const QString& text) const {
    show(nullptr, QMessageBox::Information, title, text);
}

void ResultPresenter::styleB(const QString& text, bool success) const {
    show(window_, success ? QMessageBox::Information : QMessageBox::Warning, kSystemNotice, text);
}

void ResultPresenter::styleC(const QString& text) const {
    show(nullptr, QMessageBox::NoIcon, applicationTitle(), text);
}

void ResultPresenter::sent(int result) const {
    styleA(kSystemNotice, result == 0 ? QStringLiteral("发送成功") : QStringLiteral("发送失败"), result == 0);
}

QString TemplateResultText(int result) {
    // What the program send's results mean; 1 also comes from the check that refuses an
    // incomplete program before anything is sent.
    switch (result) {
        case 0:
            return QStringLiteral("发送成功(返回0)");
        case 1:
            return QStringLiteral("未发送：节目不完整或图片无法读取，或发送出错(返回1)");
        case 2:
            return QStringLiteral("控制卡无应答(返回2)");
        case 3:
        case 4:
            return QStringLiteral("控制卡拒收节目(返回%1)").arg(result);
        case 5:
            return QStringLiteral("未找到所提供的IP(返回5)");
        default:
            return QStringLiteral("发送失败(返回%1)").arg(result);
    }
}

// Only 0 gets the information icon; the other results, each with its own text, get the warning
// icon.
void ResultPresenter::templateResult(int result) const { styleB(TemplateResultText(result), result == 0); }

void ResultPresenter::fieldError(const FieldError& error) const {
    show(window_, QMessageBox::Critical, applicationTitle(), error.message);
}

void ResultPresenter::notOffered(const char* exportName) const {
    show(window_, QMessageBox::Warning, kSystemNotice,
         QStringLiteral("当前加载的动态库未提供函数 %1，未调用。").arg(QString::fromLatin1(exportName)));
}
