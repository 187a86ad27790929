// SPDX-License-Identifier: Apache-2.0
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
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
#include "picture_check.h"
#include "pixavo_window.h"
#include "program_buttons.h"
#include "result_meaning.h"
#include "settings_strip.h"
#include "tabs.h"
#include "tavex.h"

namespace {

// Indexed by the colour mode in sendGroup, so the order must follow the modes 0, 1 and 2.
const QString kColourNames[3] = {QStringLiteral("单基色"), QStringLiteral("双基色"), QStringLiteral("三基色")};

}  // namespace

QString JoinPictureList(const QString& first, const QString& second, const QString& third) {
    // Blank-only fields count as empty, as in the image-group send; a stray comma would
    // name a picture that does not exist.
    QString list = first.trimmed();
    // The first picture must be filled: an empty first and "b.bmp" second would give ",b.bmp".
    // addGroupTemplate checks that before it calls. A blank second field is simply skipped, as in
    // "a.bmp,c.bmp".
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
        // Each button's lambda copies this pointer, so it keeps its own row's field after the loop
        // has ended.
        QLineEdit* field = pictures_[i];
        QPushButton* choose = context_.button(QStringLiteral("btnBrowsePicture%1").arg(i + 1), QStringLiteral("..."),
                                              [this, field] { browse(field); });
        choose->setFixedWidth(28);
        choose->setAccessibleName(QStringLiteral("选择图片%1文件").arg(i + 1));
        choose->setToolTip(choose->accessibleName());
        grid->addWidget(choose, i, 2);
    }
    grid->addWidget(context_.button(QStringLiteral("btnImageGroupTCP"), QStringLiteral("发送图片组【UDP】"),
                                    [this] { sendGroup(); }),
                    3, 1);
    QComboBox* effect = AddLabeledCombo(grid, 4, 0, QStringLiteral("cmbImageEffect"), QStringLiteral("图片效果："),
                                        {QStringLiteral("原始"), QStringLiteral("缩放"), QStringLiteral("平铺"),
                                         QStringLiteral("横向平铺"), QStringLiteral("纵向平铺")},
                                        0);
    // The caption label that AddLabeledCombo put in column 0 is fetched back from the grid, so
    // that it is kept out of reach together with its box.
    if (auto* label = grid->itemAtPosition(4, 0)) context_.keepOutOfReach(label->widget());
    context_.keepOutOfReach(effect);
    // The empty row below the last one takes the spare height and keeps the fields together at the
    // top.
    grid->setRowStretch(5, 1);
    row->addWidget(pictures, 3);

    QGroupBox* udp = Group(QStringLiteral("UDP发送"));
    auto* udpColumn = new QVBoxLayout(udp);
    udpColumn->addWidget(context_.button(QStringLiteral("btnAddPageShow"), QStringLiteral("添加显示页"),
                                         [this] { AddProgramPage(context_); }));
    udpColumn->addWidget(context_.button(QStringLiteral("btnAddArea"), QStringLiteral("添加区域(64*32)"),
                                         [this] { AddProgramArea(context_, 0, 0, 256, 128); }));
    // The buttons of this group build one program step by step: the page, an area, then the
    // pictures. Nothing is sent until SendProgram runs from the button below.
    udpColumn->addWidget(
        context_.button(QStringLiteral("btnAddImg"), QStringLiteral("添加图片组"), [this] { addGroupTemplate(); }));
    udpColumn->addWidget(context_.button(QStringLiteral("bBtnUDPSend"), QStringLiteral("UDP发送"),
                                         [this] { SendProgram(context_, 1); }));
    QPushButton* clear = context_.button(QStringLiteral("btnClearProgram"), QStringLiteral("清空节目"),
                                         [this] { ClearProgram(context_); });
    clear->setToolTip(QStringLiteral("清空正在编排的节目(第1页)，从添加区域重新开始"));
    udpColumn->addWidget(clear);
    udpColumn->addStretch(1);
    row->addWidget(udp, 1);

    QGroupBox* play = Group(QStringLiteral("图片组点播"));
    auto* playColumn = new QVBoxLayout(play);
    playColumn->addWidget(context_.button(QStringLiteral("btnPlayImageGroup"), QStringLiteral("点播图片组测试"),
                                          [this] { playGroup(); }));
    row->addWidget(play);
    // Applied to the whole group box, so the title and the button are treated alike.
    context_.keepOutOfReach(play);
}

void ImageGroupTab::browse(QLineEdit* field) {
    // Beside the picture already chosen, else beside another field's picture.
    QString folder;
    // The clicked field comes first, then the three in order. It turns up a second time in the
    // list, which only repeats a test that has already failed.
    for (const QLineEdit* f :
         std::initializer_list<const QLineEdit*>{field, pictures_[0], pictures_[1], pictures_[2]}) {
        const QFileInfo chosen(f->text().trimmed());
        // Only the folder has to exist, so a picture that was renamed or deleted still leads to
        // its old place. A blank field is passed over because it names no folder.
        if (!f->text().trimmed().isEmpty() && chosen.absoluteDir().exists()) {
            folder = chosen.absolutePath();
            break;
        }
    }
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"), folder,
                                                        QStringLiteral("图片 (*.bmp *.png);;所有文件 (*)"));
    // A cancelled dialog returns an empty string, and the field then keeps its old path.
    if (!chosen.isEmpty()) field->setText(QDir::toNativeSeparators(chosen));
}

// Blank fields are left out, so positions in the result need not match pictures_: with fields 1
// and 3 filled, the second path belongs to field 3.
QStringList ImageGroupTab::filledPictures() const {
    QStringList paths;
    for (const QLineEdit* field : pictures_) {
        if (!field->text().trimmed().isEmpty()) paths << field->text().trimmed();
    }
    return paths;
}

// Finds the field of each path by its text, because the list has no field numbers, and throws at
// the first unreadable picture. outcome ends the sentence and tells the user what was not done.
void ImageGroupTab::refuseUnreadable(const QStringList& paths, const QString& outcome) const {
    for (int i = 0; i < 3; ++i) {
        const QString path = pictures_[i]->text().trimmed();
        if (!paths.contains(path)) continue;
        if (const QString problem = PictureProblem(path); !problem.isEmpty()) {
            throw FieldError{FieldCaption(pictures_[i]),
                             QStringLiteral("%1：%2，%3").arg(FieldCaption(pictures_[i]), problem, outcome)};
        }
    }
}

qint64 ImageGroupTab::GroupBytes(int pictures, int width, int height, int colourMode) {
    // One bit per pixel and colour: two pictures of 64 by 32 in mode 2 make 3 * 2 * 64 * 32 / 8 =
    // 1536 bytes. The cast comes first so that the whole product is computed in 64 bits.
    return static_cast<qint64>(colourMode + 1) * pictures * width * height / 8;
}

// The pictures, the fields and the total size are all checked before the first call, so a refusal
// never leaves a card with part of a group.
void ImageGroupTab::sendGroup() {
    context_.click([this] {
        const SettingsStrip& s = context_.settings();
        const QStringList paths = filledPictures();
        if (paths.isEmpty()) {
            context_.note(QStringLiteral("未发送：没有填写图片"));
            return;
        }
        refuseUnreadable(paths, QStringLiteral("未发送。"));
        const QByteArray ip = s.readCardIp(true);
        const int width = s.readAreaWidth();
        const int height = s.readAreaHeight();
        const int uid = ReadInt(s.uid(), 0, kUidMax);
        const int colour = s.pixelColour();
        const int count = static_cast<int>(paths.size());
        const qint64 bytes = GroupBytes(count, width, height, colour);
        // Rounds up, so a last fragment that is only partly filled counts as one. The number is
        // used only in the message below.
        const qint64 fragments = (bytes + kFragmentBytes - 1) / kFragmentBytes;
        const QString size =
            QStringLiteral("%1幅 %2×%3 %4").arg(count).arg(width).arg(height).arg(kColourNames[colour]);
        if (bytes > kMaxGroupBytes) {
            throw FieldError{FieldCaption(s.areaWidth()),
                             QStringLiteral("图片组共%1字节(%2)，超过一次最多发送的%3字节(%4个分片)"
                                            "，未发送。请减小区域尺寸、减少图片或选用较少的颜色。")
                                 .arg(bytes)
                                 .arg(size)
                                 .arg(kMaxGroupBytes)
                                 .arg(kMaxGroupBytes / kFragmentBytes)};
        }
        // Overwritten by each call, so the result of the last picture decides which message is
        // shown.
        std::optional<int> last;
        // One call for each picture, numbered from 1, with the total beside it. Blank fields were
        // dropped earlier, so the numbers run without gaps.
        for (int i = 1; i <= count; ++i) {
            const FileName8Bit path(paths[i - 1]);
            last = PIXAVO_CALL(context_, CallLine::Net(ip, 1), SendImageGroup_Net, path, ip.constData(), 1, width,
                               height, uid, colour, 9, 2, 1, 1, 0, i, count);
            // Without a result the remaining pictures are not sent, and no success or failure text
            // is written here.
            if (!last) return;
        }
        // last has a value here: paths is not empty, so the loop ran at least once, and a call
        // without a result has already returned.
        if (*last == 0) {
            context_.presenter().styleC(QStringLiteral("发送成功！"));
            return;
        }
        // The hint about size is added only for result 2 on a large group. Other failures, and
        // small groups, get just the failure line below.
        if (*last == 2 && bytes > kLargeGroupBytes) {
            // The fragments go out back to back: a card with a small receive buffer loses
            // some, and a card answers a group only once it has stored all of it.
            context_.presenter().addDetail(
                QStringLiteral("图片组共%1字节(%2)，分成%3个分片连续发出，控制卡可能来不及接收，或收完后超时才应答；"
                               "可减小区域尺寸、减少图片或选用较少的颜色后重试。")
                    .arg(bytes)
                    .arg(size)
                    .arg(fragments));
        }
        context_.presenter().styleC(
            QStringLiteral("发送失败！(%1)").arg(ResultWithMeaning(QStringLiteral("SendImageGroup_Net"), *last)));
    });
}

// Takes only the card's address from the settings; the other arguments are fixed. An empty result
// writes neither text.
void ImageGroupTab::playGroup() {
    context_.click([this] {
        const QByteArray ip = context_.settings().readCardIp();
        const auto r = PIXAVO_CALL(context_, CallLine::Net(ip, 1), PlayImageGroup_Net, ip.constData(), 1, 1, 1, 0, 1, 2,
                                   1, 1, 0, 1, 0);
        if (r) context_.presenter().styleC(*r == 0 ? QStringLiteral("调用成功！") : QStringLiteral("调用失败！"));
    });
}

void ImageGroupTab::addGroupTemplate() {
    // Tested before click, so this case shows its message without starting a call. The other two
    // fields may stay blank.
    if (pictures_[0]->text().trimmed().isEmpty()) {
        context_.presenter().styleC(QStringLiteral("请添加图片文件路径！"));
        return;
    }
    context_.click([this] {
        // The library reads the pictures only when the program is sent, and a template
        // it cannot read would stay in the program until it is rebuilt.
        refuseUnreadable(filledPictures(), QStringLiteral("未添加到节目。"));
        // Unlike sendGroup, which makes one call for each picture, this passes all paths in one
        // comma-separated name. list must stay a named local, since the export reads its bytes.
        const FileName8Bit list(JoinPictureList(pictures_[0]->text(), pictures_[1]->text(), pictures_[2]->text()));
        const auto r = PIXAVO_CALL(context_, CallLine::Local(), AddTemplate_ImageGroup, CommandContext::kPageNo, list,
                                   456, 1, 1, 1, 0);
        if (r) {
            context_.presenter().styleA(
                QStringLiteral("提示"),
                *r == 0 ? QStringLiteral("图片组素材添加成功") : QStringLiteral("图片组素材添加失败"), *r == 0);
        }
    });
}
