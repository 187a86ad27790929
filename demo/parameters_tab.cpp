// SPDX-License-Identifier: Apache-2.0
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "command_context.h"
#include "layout_helpers.h"
#include "led_parameters.h"
#include "settings_strip.h"
#include "tabs.h"
#include "tavex.h"

namespace {

using LedParameterFn = const char*(TAVEX_CALL*)(const char* ip, int kind);

}  // namespace

// Builds the groups in display order. The number given to group() is the library's parameter kind,
// which also names the widgets and selects the case in read(); it is independent of the group's
// position.
ParametersTab::ParametersTab(CommandContext& context) : context_(context) {
    auto* grid = new QGridLayout(this);
    // Counts the groups placed so far, two to a row: slot 3 lands in row 1, column 1.
    int slot = 0;
    // One group per parameter: its "读参数" button and its result fields.
    auto group = [&](const QString& title, int kind, std::vector<QLineEdit**> fields, QStringList captions = {}) {
        QGroupBox* box = Group(title);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(4, 2, 4, 2);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // Captions may be fewer than fields; a field beyond the list simply gets no label.
            if (i < static_cast<std::size_t>(captions.size()))
                row->addWidget(new QLabel(captions[static_cast<int>(i)]));
            auto* edit = new QLineEdit;
            edit->setObjectName(QStringLiteral("edtParameter%1_%2").arg(kind).arg(i));
            // More than two fields in a group, as in the inner code group, have to share one row,
            // so they are made narrow.
            edit->setMaximumWidth(fields.size() > 2 ? 32 : 120);
            *fields[i] = edit;
            row->addWidget(edit);
        }
        row->addWidget(context_.button(QStringLiteral("btnReadParameter%1").arg(kind), QStringLiteral("读参数"),
                                       [this, kind] { read(kind); }));
        grid->addWidget(box, slot / 2, slot % 2);
        ++slot;
    };
    std::vector<QLineEdit**> inner;
    // By reference, so that &f is the address of the member itself and not of a loop copy.
    for (auto& f : innerCode_) inner.push_back(&f);
    group(QStringLiteral("显示屏内部码"), 1, inner);
    group(QStringLiteral("显示屏颜色"), 3, {&screenColour_});
    group(QStringLiteral("显示屏软件版本"), 4, {&softwareVersion_});
    group(QStringLiteral("显示屏尺寸"), 2, {&screenWidth_, &screenHeight_},
          {QStringLiteral("宽："), QStringLiteral("高：")});
    group(QStringLiteral("显示屏播放状态"), 5, {&playState_});
    // Locals are enough: read() returns early for kinds 6 and 7 and writes to neither field. The
    // widgets themselves belong to their group box through its layout.
    QLineEdit* programState = nullptr;
    QLineEdit* materialState = nullptr;
    group(QStringLiteral("显示屏节目单存在状态"), 6, {&programState});
    group(QStringLiteral("显示屏素材存在状态"), 7, {&materialState});
    group(QStringLiteral("外部FLASH坏块数"), 8, {&flashBadBlocks_});
    group(QStringLiteral("LED光强度"), 10, {&lightIntensity_});
}

// Asks the library for one parameter and spreads the reply over that group's fields. The function
// is looked up on each click and no pointer is kept, so a release and new load in between leaves
// nothing stale here.
void ParametersTab::read(int kind) {
    context_.click([this, kind] {
        // Tested before the look-up, so these two buttons give the same note whether or not the
        // library offers the function.
        if (kind == 6 || kind == 7) {  // program and material presence: nothing to show
            context_.note(QStringLiteral("未调用：此项没有要显示的内容"));
            return;
        }
        const auto readParameter = reinterpret_cast<LedParameterFn>(context_.binding().resolve("LedParameterTcp"));
        if (!readParameter) {
            context_.presenter().notOffered("LedParameterTcp");
            return;
        }
        const QByteArray ip = Gbk(context_.settings().cardIp());
        const char* raw = readParameter(ip.constData(), kind);
        // A null reply becomes an empty string. The text is copied at once, so the fields don't
        // depend on the library's buffer.
        const QString reply = raw ? QString::fromLatin1(raw) : QString();
        switch (kind) {
            case 1: {
                const QStringList numbers = InnerCodeNumbers(reply);
                // A malformed reply gives an empty list, so the loop doesn't run and the old
                // numbers stay. The other kinds overwrite their fields even with an empty reply.
                for (int i = 0; i < 8 && i < numbers.size(); ++i) innerCode_[i]->setText(numbers[i]);
                break;
            }
            case 2: {
                // The two parts are shown as text, not converted: "0064" stays "0064" with its
                // zeros.
                const auto size = ScreenSize(reply);
                screenWidth_->setText(size.first);
                screenHeight_->setText(size.second);
                break;
            }
            case 3:
                screenColour_->setText(ScreenColourName(reply));
                break;
            case 4:
                softwareVersion_->setText(reply);
                break;
            case 5:
                playState_->setText(PlayStateName(reply));
                break;
            case 8:
                flashBadBlocks_->setText(reply);
                break;
            case 10:
                lightIntensity_->setText(reply);
                break;
            default:
                break;
        }
    });
}
