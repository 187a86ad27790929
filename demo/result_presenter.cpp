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

QString TemplateResultText(int result) {
    switch (result) {
    case 0: return QStringLiteral("发送成功(返回0)");
    case 1: return QStringLiteral("返回超时(返回1)");
    case 2: return QStringLiteral("素材内容为空(返回2)");
    case 3: return QStringLiteral("区域为空(返回3)");
    case 4: return QStringLiteral("显示页为空(返回4)");
    case 5: return QStringLiteral("未找到所提供的IP(返回5)");
    default: return {};
    }
}

void ResultPresenter::templateResult(int result) const {
    const QString text = TemplateResultText(result);
    if (!text.isEmpty()) styleB(text, result == 0);
}

void ResultPresenter::conversionError(const QString& field, const QString& text) const {
    Show(window_, QMessageBox::Critical, applicationTitle(),
         QStringLiteral("“%1”的内容“%2”不是有效的整数，未发送。").arg(field, text));
}

void ResultPresenter::notOffered(const char* exportName) const {
    Show(window_, QMessageBox::Warning, kSystemNotice,
         QStringLiteral("当前加载的动态库未提供函数 %1，未调用。").arg(QString::fromLatin1(exportName)));
}

void ResultPresenter::called(const char* exportName, int result) {
    std::fprintf(stderr, "pixavo: %s -> %d (%s)\n", exportName, result, TavexResultText(result));
}
