// SPDX-License-Identifier: Apache-2.0
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "command_context.h"
#include "field_limits.h"
#include "layout_helpers.h"
#include "pixavo_window.h"
#include "program_buttons.h"
#include "settings_strip.h"
#include "tabs.h"
#include "tavex.h"

QString JoinPictureList(const QString& first, const QString& second, const QString& third) {
    // Blank-only fields count as empty, as in the image-group send; a stray comma would
    // name a picture that does not exist.
    QString list = first.trimmed();
    for (const QString& next : {second.trimmed(), third.trimmed()}) {
        if (!next.isEmpty()) list += QLatin1Char(',') + next;
    }
    return list;
}

ImageGroupTab::ImageGroupTab(CommandContext& context) : context_(context) {
    auto* row = new QHBoxLayout(this);

    QGroupBox* pictures = Group(QStringLiteral("(TCP通讯)"));
    auto* grid = TightGrid(pictures);
    const QString defaults[3] = {QStringLiteral("E:\\1.bmp"), QString(), QString()};
    for (int i = 0; i < 3; ++i) {
        pictures_[i] = AddLabeledEdit(grid, i, 0, QStringLiteral("edtPicture%1").arg(i + 1),
                                      QStringLiteral("图片%1：").arg(i + 1), defaults[i]);
        pictures_[i]->setMinimumWidth(260);
        QLineEdit* field = pictures_[i];
        QPushButton* choose = context_.button(QStringLiteral("btnBrowsePicture%1").arg(i + 1), QStringLiteral("..."),
                                              [this, field] { browse(field); });
        choose->setFixedWidth(28);
        choose->setAccessibleName(QStringLiteral("选择图片%1文件").arg(i + 1));
        choose->setToolTip(choose->accessibleName());
        grid->addWidget(choose, i, 2);
    }
    grid->addWidget(context_.button(QStringLiteral("btnImageGroupTCP"), QStringLiteral("发送图片组【UDP】"), [this] { sendGroup(); }),
                    3, 1);
    QComboBox* effect = AddLabeledCombo(grid, 4, 0, QStringLiteral("cmbImageEffect"), QStringLiteral("图片效果："),
                                        {QStringLiteral("原始"), QStringLiteral("缩放"), QStringLiteral("平铺"),
                                         QStringLiteral("横向平铺"), QStringLiteral("纵向平铺")},
                                        0);
    if (auto* label = grid->itemAtPosition(4, 0)) context_.keepOutOfReach(label->widget());
    context_.keepOutOfReach(effect);
    grid->setRowStretch(5, 1);
    row->addWidget(pictures, 3);

    QGroupBox* udp = Group(QStringLiteral("UDP发送"));
    auto* udpColumn = new QVBoxLayout(udp);
    udpColumn->addWidget(context_.button(QStringLiteral("btnAddPageShow"), QStringLiteral("添加显示页"),
                                         [this] { AddProgramPage(context_); }));
    udpColumn->addWidget(context_.button(QStringLiteral("btnAddArea"), QStringLiteral("添加区域(64*32)"),
                                         [this] { AddProgramArea(context_, 0, 0, 256, 128); }));
    udpColumn->addWidget(context_.button(QStringLiteral("btnAddImg"), QStringLiteral("添加图片组"), [this] { addGroupTemplate(); }));
    udpColumn->addWidget(context_.button(QStringLiteral("bBtnUDPSend"), QStringLiteral("UDP发送"), [this] { SendProgram(context_, 1); }));
    udpColumn->addStretch(1);
    row->addWidget(udp, 1);

    QGroupBox* play = Group(QStringLiteral("图片组点播"));
    auto* playColumn = new QVBoxLayout(play);
    playColumn->addWidget(context_.button(QStringLiteral("btnPlayImageGroup"), QStringLiteral("点播图片组测试"), [this] { playGroup(); }));
    row->addWidget(play);
    context_.keepOutOfReach(play);
}

void ImageGroupTab::browse(QLineEdit* field) {
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("图片 (*.bmp *.png);;* (*)"));
    if (!chosen.isEmpty()) field->setText(QDir::toNativeSeparators(chosen));
}

void ImageGroupTab::sendGroup() {
    context_.click([this] {
        const SettingsStrip& s = context_.settings();
        QStringList paths;
        for (const QLineEdit* field : pictures_) {
            if (!field->text().trimmed().isEmpty()) paths << field->text().trimmed();
        }
        const QByteArray ip = Gbk(s.cardIp()->text().trimmed());
        const int width = ReadInt(s.areaWidth());
        const int height = ReadInt(s.areaHeight());
        const int uid = ReadInt(s.uid(), 0, kUidMax);
        const int count = static_cast<int>(paths.size());
        std::optional<int> last;
        for (int i = 1; i <= count; ++i) {
            const QByteArray path = FileName8Bit(paths[i - 1]);
            last = PIXAVO_CALL(context_, SendImageGroup_Net, path.constData(), ip.constData(), 1, width, height, uid,
                               s.pixelColour(), 9, 2, 1, 1, 0, i, count);
            if (!last) return;
        }
        if (!last) return;  // no picture filled in: nothing was sent
        if (*last == 0) {
            context_.presenter().styleC(QStringLiteral("发送成功！"));
        } else if (*last == 1) {
            context_.presenter().styleC(QStringLiteral("发送失败！"));
        } else {
            context_.presenter().styleC(QStringLiteral("发送失败！(返回%1)").arg(*last));
        }
    });
}

void ImageGroupTab::playGroup() {
    context_.click([this] {
        const QByteArray ip = Gbk(context_.settings().cardIp());
        const auto r = PIXAVO_CALL(context_, PlayImageGroup_Net, ip.constData(), 1, 1, 1, 0, 1, 2, 1, 1, 0, 1, 0);
        if (r) context_.presenter().styleC(*r == 0 ? QStringLiteral("调用成功！") : QStringLiteral("调用失败！"));
    });
}

void ImageGroupTab::addGroupTemplate() {
    if (pictures_[0]->text().trimmed().isEmpty()) {
        context_.presenter().styleC(QStringLiteral("请添加图片文件路径！"));
        return;
    }
    context_.click([this] {
        const QByteArray list = FileName8Bit(JoinPictureList(pictures_[0]->text(), pictures_[1]->text(), pictures_[2]->text()));
        const auto r = PIXAVO_CALL(context_, AddTemplate_ImageGroup, CommandContext::kPageNo, list.constData(), 456, 1, 1, 1, 0);
        if (r) {
            context_.presenter().styleA(QStringLiteral("提示"),
                                        *r == 0 ? QStringLiteral("图片组素材添加成功") : QStringLiteral("图片组素材添加失败"),
                                        *r == 0);
        }
    });
}
