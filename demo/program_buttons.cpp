// SPDX-License-Identifier: Apache-2.0
#include "program_buttons.h"

#include <QLineEdit>

#include "command_context.h"
#include "settings_strip.h"
#include "tavex.h"

void AddProgramPage(const CommandContext& context) {
    context.click([&context] {
        const auto r =
            PIXAVO_CALL(context, CallLine::Local(), AddShowPage, CommandContext::kPageNo, "00:00", "24:00", 3);
        if (r) {
            context.presenter().styleA(QStringLiteral("提示"),
                                       *r == 0 ? QStringLiteral("显示页添加成功") : QStringLiteral("显示页添加失败"),
                                       *r == 0);
        }
    });
}

void AddProgramArea(const CommandContext& context, int x, int y, int width, int height) {
    context.click([=, &context] {
        const auto r = PIXAVO_CALL(context, CallLine::Local(), AddArea, CommandContext::kPageNo, x, y, width, height);
        if (r) {
            context.presenter().styleA(QStringLiteral("提示"),
                                       *r == 0 ? QStringLiteral("区域添加成功") : QStringLiteral("区域添加失败"),
                                       *r == 0);
        }
    });
}

void ClearProgram(const CommandContext& context) {
    context.click([&context] {
        // Adding the page again empties it: its areas and templates are gone.
        const auto r =
            PIXAVO_CALL(context, CallLine::Local(), AddShowPage, CommandContext::kPageNo, "00:00", "24:00", 3);
        if (r) {
            context.presenter().styleA(QStringLiteral("提示"),
                                       *r == 0 ? QStringLiteral("节目已清空：第1页已重新开始，请依次添加区域和素材")
                                               : QStringLiteral("节目未能清空"),
                                       *r == 0);
        }
    });
}

void SendProgram(const CommandContext& context, int netMode) {
    const QLineEdit* cardIp = context.settings().cardIp();
    if (cardIp->text().isEmpty()) {
        context.presenter().styleB(QStringLiteral("客户端IP地址不能为空"), false);
        return;
    }
    context.click([&context, netMode] {
        const QByteArray ip = context.settings().readCardIp();
        if (const auto r =
                PIXAVO_CALL(context, CallLine::Net(ip, netMode), SendTemplateData_Net, ip.constData(), netMode)) {
            // A program kept after a failure stays in the library until it is sent or cleared.
            if (*r != 0 && *r != 5)
                context.presenter().addDetail(
                    QStringLiteral("节目仍保留在动态库中，可修正后再次发送，或点击【清空节目】重新编排。"));
            context.presenter().templateResult(*r);
        }
    });
}
