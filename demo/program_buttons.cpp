// SPDX-License-Identifier: Apache-2.0
#include "program_buttons.h"

#include <QLineEdit>

#include "command_context.h"
#include "settings_strip.h"
#include "tavex.h"

void AddProgramPage(const CommandContext& context) {
    context.click([&context] {
        const auto r = PIXAVO_CALL(context, AddShowPage, CommandContext::kPageNo, "00:00", "24:00", 3);
        if (r) {
            context.presenter().styleA(QStringLiteral("提示"),
                                       *r == 0 ? QStringLiteral("显示页添加成功") : QStringLiteral("显示页添加失败"), *r == 0);
        }
    });
}

void AddProgramArea(const CommandContext& context, int x, int y, int width, int height) {
    context.click([=, &context] {
        const auto r = PIXAVO_CALL(context, AddArea, CommandContext::kPageNo, x, y, width, height);
        if (r) {
            context.presenter().styleA(QStringLiteral("提示"),
                                       *r == 0 ? QStringLiteral("区域添加成功") : QStringLiteral("区域添加失败"), *r == 0);
        }
    });
}

void SendProgram(const CommandContext& context, int netMode) {
    const QLineEdit* cardIp = context.settings().cardIp();
    if (cardIp->text().isEmpty()) {
        context.presenter().styleB(QStringLiteral("客户端IP地址不能为空"), false);
        return;
    }
    context.click([&context, cardIp, netMode] {
        const QByteArray ip = Gbk(cardIp);
        if (const auto r = PIXAVO_CALL(context, SendTemplateData_Net, ip.constData(), netMode)) {
            context.presenter().templateResult(*r);
        }
    });
}
