// SPDX-License-Identifier: Apache-2.0
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "command_context.h"
#include "layout_helpers.h"
#include "program_buttons.h"
#include "settings_strip.h"
#include "tabs.h"
#include "tavex.h"
#include "text_limits.h"

namespace {

using BuffToTxtFn = int(TAVEX_CALL*)(const char* path, int length);

}  // namespace

AreasTab::AreasTab(CommandContext& context) : context_(context) {
    auto* row = new QHBoxLayout(this);
    const std::vector<int> text1Udp = {5, 5, 1, 3, 2, 3, 1};
    const std::vector<int> text1Tcp = {3, 1, 0, 3, 2, 3, 1};
    const std::vector<int> text2 = {1, 1, 0, 3, 2, 3, 1};
    const auto addPage = [this] { AddProgramPage(context_); };
    const auto area = [this](int x, int y, int w, int h) {
        return [this, x, y, w, h] { AddProgramArea(context_, x, y, w, h); };
    };

    QGroupBox* udp = Group(QStringLiteral("模板+内码文字(UDP)"));
    auto* u = TightGrid(udp);
    text1_ = AddLabeledMemo(u, 0, 0, QStringLiteral("memoText1"), QStringLiteral("内码1显示信息："),
                            QStringLiteral("实时采集动态库DEMO"));
    text2_ = AddLabeledMemo(u, 1, 0, QStringLiteral("memoText2"), QStringLiteral("内码2显示信息："),
                            QStringLiteral("实时采集动态库DEMO"));
    u->addWidget(context_.button(QStringLiteral("btnAddPageUdp"), QStringLiteral("添加显示页"), addPage), 2, 0);
    u->addWidget(
        context_.button(QStringLiteral("btnAddArea3216"), QStringLiteral("添加区域(32*16)"), area(0, 0, 256, 128)), 2,
        1);
    u->addWidget(context_.button(QStringLiteral("btnAddText1Udp"), QStringLiteral("添加内码1(2)"),
                                 [this, text1Udp] { addText(text1_, 456, text1Udp); }),
                 3, 0);
    u->addWidget(context_.button(QStringLiteral("btnAddDate"), QStringLiteral("添加日期"), [this] { addDateTime(); }),
                 3, 1);
    u->addWidget(context_.button(QStringLiteral("btnSendTemplateUdp"), QStringLiteral("发送模板"),
                                 [this] { SendProgram(context_, 1); }),
                 4, 0);
    QPushButton* area3232 =
        context_.button(QStringLiteral("btnAddArea3232Udp"), QStringLiteral("添加区域(32*32)"), area(32, 0, 32, 32));
    QPushButton* text2Udp = context_.button(QStringLiteral("btnAddText2Udp"), QStringLiteral("添加内码2(3)"),
                                            [this, text2] { addText(text2_, 789, text2); });
    u->addWidget(area3232, 4, 1);
    u->addWidget(text2Udp, 5, 0);
    context_.keepOutOfReach(area3232);
    context_.keepOutOfReach(text2Udp);
    row->addWidget(udp);

    QGroupBox* tcp = Group(QStringLiteral("模板+内码文字(TCP)"));
    auto* t = new QVBoxLayout(tcp);
    t->addWidget(context_.button(QStringLiteral("btnAddPageTcp"), QStringLiteral("添加显示页"), addPage));
    t->addWidget(
        context_.button(QStringLiteral("btnAddAreaTcp1"), QStringLiteral("添加区域(32*32)"), area(0, 0, 32, 32)));
    t->addWidget(
        context_.button(QStringLiteral("btnAddAreaTcp2"), QStringLiteral("添加区域(32*32)"), area(32, 0, 32, 32)));
    t->addWidget(context_.button(QStringLiteral("btnAddText1Tcp"), QStringLiteral("添加内码1(2)"),
                                 [this, text1Tcp] { addText(text1_, 456, text1Tcp); }));
    t->addWidget(context_.button(QStringLiteral("btnAddText2Tcp"), QStringLiteral("添加内码2(3)"),
                                 [this, text2] { addText(text2_, 789, text2); }));
    t->addWidget(context_.serverButton(QStringLiteral("btnTemplateTCP"), QStringLiteral("发送模板"),
                                       [this] { SendProgram(context_, 2); }));
    row->addWidget(tcp);

    QGroupBox* txt = Group(QStringLiteral("导出模板+内码文字(TXT)"));
    auto* x = TightGrid(txt);
    exportPath_ = AddLabeledEdit(x, 0, 0, QStringLiteral("edtExportPath"), QStringLiteral("导出路径："),
                                 QStringLiteral("D:\\abc.txt"));
    x->addWidget(context_.button(QStringLiteral("btnAddPageTxt"), QStringLiteral("添加显示页"), addPage), 1, 0);
    x->addWidget(
        context_.button(QStringLiteral("btnAddAreaTxt"), QStringLiteral("添加区域(32*32)"), area(0, 0, 32, 32)), 1, 1);
    x->addWidget(context_.button(QStringLiteral("btnAddText1Txt"), QStringLiteral("添加内码1(2)"),
                                 [this, text1Tcp] { addText(text1_, 456, text1Tcp); }),
                 2, 0);
    exportButton_ =
        context_.button(QStringLiteral("btnExportPackage"), QStringLiteral("导出数据包"), [this] { exportPackage(); });
    x->addWidget(exportButton_, 2, 1);
    row->addWidget(txt);
    context_.keepOutOfReach(txt);
}

void AreasTab::addText(const QPlainTextEdit* memo, int uid, std::vector<int> p) {
    context_.click([=, this] {
        const QByteArray text = Gbk(memo);
        CheckLength(text, kTemplateTextLimit, FieldCaption(memo), QStringLiteral("节目的内码文字"));
        const auto r = PIXAVO_CALL(context_, CallLine::Local(), AddTemplate_InternalText, CommandContext::kPageNo,
                                   text.constData(), uid, context_.settings().pixelColour(), p[0], p[1], p[2], p[3],
                                   p[4], p[5], p[6]);
        if (r) {
            context_.presenter().styleA(
                QStringLiteral("提示"),
                *r == 0 ? QStringLiteral("内码文字添加成功") : QStringLiteral("内码文字添加失败"), *r == 0);
        }
    });
}

void AreasTab::addDateTime() {
    context_.click([this] {
        const auto r = PIXAVO_CALL(context_, CallLine::Local(), AddTemplate_DateTime, CommandContext::kPageNo, 456,
                                   context_.settings().pixelColour(), 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 2, 1);
        if (r) {
            context_.presenter().styleA(
                QStringLiteral("提示"),
                *r == 0 ? QStringLiteral("日期时间添加成功") : QStringLiteral("日期时间添加失败"), *r == 0);
        }
    });
}

void AreasTab::exportPackage() {
    context_.click([this] {
        const FileName8Bit path(exportPath_->text());
        const auto r =
            context_.callExport<BuffToTxtFn>("BuffToTxT", CallLine::Local(), path, static_cast<int>(path.bytes.size()));
        if (!r) return;
        exportButton_->setEnabled(*r == 0);
        if (*r == 0) context_.settings().serverPort()->setEnabled(true);
    });
}
