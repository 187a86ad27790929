// SPDX-License-Identifier: Apache-2.0
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "command_context.h"
#include "field_limits.h"
#include "layout_helpers.h"
#include "settings_strip.h"
#include "tabs.h"
#include "tavex.h"

BrightnessTab::BrightnessTab(CommandContext& context) : context_(context) {
    auto* row = new QHBoxLayout(this);
    QGroupBox* udp = Group(QStringLiteral("(UDP通讯)"));
    auto* grid = TightGrid(udp);
    level_ =
        AddLabeledEdit(grid, 0, 0, QStringLiteral("lbEditBright"), QStringLiteral("亮度等级： "), QStringLiteral("6"));
    grid->addWidget(context_.button(QStringLiteral("btnBright"), QStringLiteral("亮度调整"), [this] { send(); }), 1, 1);
    row->addWidget(udp, 0, Qt::AlignTop);
    row->addStretch(1);
}

void BrightnessTab::send() {
    const QLineEdit* cardIp = context_.settings().cardIp();
    if (cardIp->text().isEmpty() || level_->text().isEmpty()) {
        context_.note(cardIp->text().isEmpty() ? QStringLiteral("未发送：控制卡IP为空")
                                               : QStringLiteral("未发送：亮度等级为空"));
        return;
    }
    context_.click([this] {
        const QByteArray ip = context_.settings().readCardIp();
        // Letters used to give level 0, a dark panel reported as success.
        const int level = ReadInt(level_, 0, kByteMax);
        if (const auto r = PIXAVO_CALL(context_, CallLine::Net(ip, 1), SetBright_Net, ip.constData(), 1, 0, level)) {
            context_.presenter().styleA(QStringLiteral("系统提示"),
                                        *r == 0 ? QStringLiteral("亮度调节成功") : QStringLiteral("亮度调节失败"),
                                        *r == 0);
        }
    });
}
