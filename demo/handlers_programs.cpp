// Display programs built page by page, and image groups.
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "pixavo_window.h"
#include "tavex.h"

namespace {

const QString kNotice = QStringLiteral("提示");

// Takes plain char pointers because the choice is made at run time, while QStringLiteral accepts
// only a literal. The bytes are read as UTF-8.
QString Outcome(int result, const char* success, const char* failure) {
    return QString::fromUtf8(result == 0 ? success : failure);
}

}  // namespace

// The first name opens the list and each later non-blank one brings its own comma: "a.bmp", " ",
// "c.bmp" gives "a.bmp,c.bmp". The first name must not be blank, or the list would begin with a
// comma; onAddImageGroup checks this beforehand.
QString JoinPictureList(const QString& first, const QString& second, const QString& third) {
    // Blank-only fields count as empty, as in the image-group send; a stray comma would
    // name a picture that does not exist.
    QString list = first.trimmed();
    for (const QString& next : {second.trimmed(), third.trimmed()}) {
        if (!next.isEmpty()) list += QLatin1Char(',') + next;
    }
    return list;
}

void PixavoWindow::onBrowsePicture(QLineEdit* field) {
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                        QStringLiteral("图片 (*.bmp *.png);;* (*)"));
    // A cancelled dialog returns an empty string and leaves the field alone. Qt returns paths with
    // forward slashes, so they are turned into the platform's own form for display.
    if (!chosen.isEmpty()) field->setText(QDir::toNativeSeparators(chosen));
}

// Makes one library call per picture and tells the library its position and the total. With fields
// 1 and 3 filled, paths holds two entries and the calls carry 1 of 2 and 2 of 2; the blank field
// leaves no gap in the numbering.
void PixavoWindow::onSendImageGroup() {
    click([this] {
        QStringList paths;
        for (const QLineEdit* field : pictures_) {
            if (!field->text().trimmed().isEmpty()) paths << field->text().trimmed();
        }
        const QByteArray ip = Gbk(cardIp_->text().trimmed());
        const int width = ReadInt(areaWidth_);
        const int height = ReadInt(areaHeight_);
        const int uid = ReadInt(uid_);
        const int count = static_cast<int>(paths.size());
        // Stays empty until a call is made, which keeps "no pictures" apart from a call that
        // returned 0.
        std::optional<int> last;
        // Counts from 1 because i itself is passed to the library as the position, hence the i - 1
        // when indexing paths.
        for (int i = 1; i <= count; ++i) {
            const QByteArray path = FileName8Bit(paths[i - 1]);
            last = PIXAVO_CALL(SendImageGroup_Net, path.constData(), ip.constData(), 1,
                                                               width, height, uid, pixelColour(), 9, 2, 1, 1, 0, i,
                                                               count);
            // An empty result ends the whole send: the remaining pictures are not tried and no
            // message is added here.
            if (!last) return;
        }
        if (!last) return;  // no picture filled in: nothing was sent
        if (*last == 0) {
            presenter_.styleC(QStringLiteral("发送成功！"));
        } else if (*last == 1) {
            presenter_.styleC(QStringLiteral("发送失败！"));
        } else {
            // Codes other than 0 and 1 are shown as a number; a return of 5 ends the message with
            // "(返回5)".
            presenter_.styleC(QStringLiteral("发送失败！(返回%1)").arg(*last));
        }
    });
}

void PixavoWindow::onPlayImageGroup() {
    click([this] {
        const QByteArray ip = Gbk(cardIp_);
        const auto r = PIXAVO_CALL(PlayImageGroup_Net, ip.constData(), 1, 1, 1, 0, 1,
                                                                    2, 1, 1, 0, 1, 0);
        if (r) presenter_.styleC(*r == 0 ? QStringLiteral("调用成功！") : QStringLiteral("调用失败！"));
    });
}

// The area, picture, text and date handlers below use the same kPageNo, so what they add belongs
// to the page added here. The tabs place the buttons in that order: page, area, content, send.
void PixavoWindow::onAddPage() {
    click([this] {
        const auto r = PIXAVO_CALL(AddShowPage, kPageNo, "00:00", "24:00", 3);
        if (r) presenter_.styleA(kNotice, Outcome(*r, "显示页添加成功", "显示页添加失败"), *r == 0);
    });
}

void PixavoWindow::onAddArea(int x, int y, int width, int height) {
    // The coordinates are captured by value, so the lambda does not depend on this function's
    // parameters.
    click([=, this] {
        const auto r = PIXAVO_CALL(AddArea, kPageNo, x, y, width, height);
        if (r) presenter_.styleA(kNotice, Outcome(*r, "区域添加成功", "区域添加失败"), *r == 0);
    });
}

void PixavoWindow::onAddImageGroup() {
    // Checked before click, so a blank first field starts no library work. It also meets the
    // condition JoinPictureList puts on its first argument.
    if (pictures_[0]->text().trimmed().isEmpty()) {
        presenter_.styleC(QStringLiteral("请添加图片文件路径！"));
        return;
    }
    click([this] {
        const QByteArray list =
            FileName8Bit(JoinPictureList(pictures_[0]->text(), pictures_[1]->text(), pictures_[2]->text()));
        const auto r = PIXAVO_CALL(AddTemplate_ImageGroup, kPageNo,
                                                                        list.constData(), 456, 1, 1, 1, 0);
        if (r) presenter_.styleA(kNotice, Outcome(*r, "图片组素材添加成功", "图片组素材添加失败"), *r == 0);
    });
}

// p must hold at least seven values: p[0] to p[6] are read without a size check. The memo is
// captured as a pointer and its text is read when the lambda runs.
void PixavoWindow::onAddInternalText(const QPlainTextEdit* memo, int uid, std::vector<int> p) {
    click([=, this] {
        const QByteArray text = Gbk(memo);
        const auto r = PIXAVO_CALL(AddTemplate_InternalText, kPageNo,
                                                                          text.constData(), uid, pixelColour(), p[0],
                                                                          p[1], p[2], p[3], p[4], p[5], p[6]);
        if (r) presenter_.styleA(kNotice, Outcome(*r, "内码文字添加成功", "内码文字添加失败"), *r == 0);
    });
}

void PixavoWindow::onAddDateTime() {
    click([this] {
        const auto r = PIXAVO_CALL(AddTemplate_DateTime, kPageNo, 456, pixelColour(),
                                                                      1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 2, 1);
        if (r) presenter_.styleA(kNotice, Outcome(*r, "日期时间添加成功", "日期时间添加失败"), *r == 0);
    });
}

// An empty address is rejected before click. The return code goes to templateResult unchanged, not
// to the two-way success text the add handlers use.
void PixavoWindow::onSendTemplate(int netMode) {
    if (cardIp_->text().isEmpty()) {
        presenter_.styleB(QStringLiteral("客户端IP地址不能为空"), false);
        return;
    }
    click([this, netMode] {
        const QByteArray ip = Gbk(cardIp_);
        const auto r = PIXAVO_CALL(SendTemplateData_Net, ip.constData(), netMode);
        if (r) presenter_.templateResult(*r);
    });
}
