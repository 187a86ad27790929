// SPDX-License-Identifier: Apache-2.0
// "正计时" and "倒计时": their functions are not among the library's exports, so their
// buttons only say so.
#include <QCalendarWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "command_context.h"
#include "layout_helpers.h"
#include "tabs.h"
#include "tavex.h"

namespace {

using CheckTimzjUdpFn = int(TAVEX_CALL*)(int uid, int a2, int a3, int a4, int a5, int a6, int a7, int a8,
                                         const char* dateTime, const char* ip);
using SendExternalControlFn = int(TAVEX_CALL*)(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9,
                                               int a10, const char* ip);

}  // namespace

// The form fills rows 0 to 3 of columns 0 and 1. The widgets are created without a parent and
// become children of this tab when the grid, which is installed on it, takes them.
CountUpTab::CountUpTab(CommandContext& context) : context_(context) {
    auto* g = TightGrid(this);
    ledIp_ = AddLabeledEdit(g, 0, 0, QStringLiteral("edtLedIp"), QStringLiteral("LED IP："),
                            QStringLiteral("192.168.0.143"));
    uid_ = AddLabeledEdit(g, 1, 0, QStringLiteral("edtCountUid"), QStringLiteral("UID："), QStringLiteral("61"));
    time_ = new QTimeEdit;
    time_->setObjectName(QStringLiteral("dtpCountTime"));
    time_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    AddNote(g, 2, 0, QStringLiteral("时刻："));
    g->addWidget(time_, 2, 1);
    date_ = new QCalendarWidget;
    date_->setObjectName(QStringLiteral("calCountDate"));
    // Spans the four rows beside the fields and the button, so the tall calendar does not stretch
    // one row alone.
    g->addWidget(date_, 0, 2, 4, 1);
    g->addWidget(context_.button(QStringLiteral("btnCountUp"), QStringLiteral("发送倒计时"), [this] { send(); }), 3, 1);
}

// ReadInt and Gbk throw FieldError on a field they cannot use, so the export is reached only when
// both texts could be converted.
void CountUpTab::send() {
    context_.click([this] {
        const int uid = ReadInt(uid_);
        // Date and time go to the export as one text, "yyyy-MM-dd HH:mm:ss" with a single blank
        // between. The formats give only ASCII characters, so Latin-1 loses nothing.
        const QByteArray when = (date_->selectedDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
                                 time_->time().toString(QStringLiteral("HH:mm:ss")))
                                    .toLatin1();
        // A named local, like when above: the export gets bare pointers into both buffers, which
        // must live until the call returns.
        const QByteArray ip = Gbk(ledIp_);
        const auto r = context_.callExport<CheckTimzjUdpFn>("CheckTimzjUDP", CallLine::Net(ip, 1), uid, 1, 4, 1, 1, 1,
                                                            1, 1, when.constData(), ip.constData());
        // Only a nonzero result writes a text here. An empty r, where the call gave no result, and
        // a zero both add nothing, unlike CountDownTab::send, which also reports success.
        if (r && *r != 0) context_.presenter().styleC(QStringLiteral("发送倒计时失败"));
    });
}

CountDownTab::CountDownTab(CommandContext& context) : context_(context) {
    auto* row = new QHBoxLayout(this);
    QGroupBox* group = Group(QStringLiteral("UDP通讯(外部控制)"));
    auto* column = new QVBoxLayout(group);
    column->addWidget(
        context_.button(QStringLiteral("btnExternalControl"), QStringLiteral("发送"), [this] { send(); }));
    // Top alignment keeps the group at its own height, and the stretch after it takes the spare
    // width.
    row->addWidget(group, 0, Qt::AlignTop);
    row->addStretch(1);
}

// Reads no field: all arguments are fixed. The address stands twice, once for CallLine::Net and
// once as the export's last argument, so a change has to be made in both places.
void CountDownTab::send() {
    context_.click([this] {
        const auto r =
            context_.callExport<SendExternalControlFn>("sendexternalcontroludp", CallLine::Net("192.168.0.128", 1), 0,
                                                       1, 1, 0, 1, 1, 1, 80, 0, 50, "192.168.0.128");
        if (r) context_.presenter().styleC(*r == 0 ? QStringLiteral("发送成功") : QStringLiteral("发送失败"));
    });
}
