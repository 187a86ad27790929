// SPDX-License-Identifier: Apache-2.0
#include "command_context.h"

#include <QPushButton>
#include <QStringDecoder>
#include <QWidget>

#include <optional>

#include "data_folder.h"
#include "result_meaning.h"
#include "tavex.h"

namespace {

// Longer texts are cut in the log; the byte count says how long they were.
constexpr qsizetype kShownTextChars = 120;

}  // namespace

QString ArgumentText(int value) { return QString::number(value); }
QString ArgumentText(signed char value) { return QString::number(value); }

QString ArgumentText(const char* text) {
    if (!text) return QStringLiteral("NULL");
    const QByteArray bytes(text);
    QStringDecoder decoder("GBK");
    QString decoded = decoder.isValid() ? decoder.decode(bytes) : QString::fromLocal8Bit(bytes);
    QString shown;
    for (const QChar c : decoded) {
        shown += c.unicode() < 0x20 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
    }
    if (shown.size() > kShownTextChars) {
        shown = shown.left(kShownTextChars) + QStringLiteral("…(共%1字节)").arg(bytes.size());
    }
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

QString ArgumentText(const FileName8Bit& path) {
    // A list of pictures joined by "," shows each as the window shows paths.
    QStringList shown;
    for (const QString& p : path.path.split(QLatin1Char(','))) shown << (p.isEmpty() ? p : DisplayPath(p));
    return QLatin1Char('"') + shown.join(QLatin1Char(',')) + QLatin1Char('"');
}

CommandContext::CommandContext(QWidget* window, const QString& libraryPath, bool allTabs)
    : binding_(libraryPath),
      trace_(std::make_unique<CallTrace>()),
      log_(std::make_unique<CallLog>()),
      runner_(std::make_unique<CallRunner>()),
      presenter_(window, *log_),
      unreachable_(allTabs ? nullptr : std::make_unique<QWidget>()) {}

// The worker goes first: no call, and so no trace callback, runs once the trace stops.
CommandContext::~CommandContext() {
    runner_.reset();
    trace_->detach();
}

bool CommandContext::load() {
    const bool loaded = binding_.load();
    if (loaded && !trace_->attach(binding_)) {
        log_->addNote(QStringLiteral("当前动态库未提供SetTraceCallback：调用记录中没有帧和应答"));
    }
    return loaded;
}

void CommandContext::release() {
    trace_->detach();
    binding_.release();
}

void CommandContext::keepOutOfReach(QWidget* widget) const {
    // Reparenting takes it out of its layout as well.
    if (unreachable_) widget->setParent(unreachable_.get());
}

QPushButton* CommandContext::button(const QString& name, const QString& caption, std::function<void()> handler) const {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, b, [this, caption, handler = std::move(handler)] {
        const QString outer = std::exchange(currentClick_, caption);
        handler();
        currentClick_ = outer;
    });
    return b;
}

QPushButton* CommandContext::serverButton(const QString& name, const QString& caption, std::function<void()> handler) {
    QPushButton* b = button(name, caption, std::move(handler));
    b->setEnabled(false);
    serverButtons_.push_back(b);
    return b;
}

void CommandContext::setServerButtonsEnabled(bool enabled) const {
    for (QPushButton* b : serverButtons_) b->setEnabled(enabled);
}

void CommandContext::note(const QString& reason) const {
    log_->addNote(currentClick_.isEmpty() ? reason : currentClick_ + QStringLiteral("：") + reason);
}

void CommandContext::click(const std::function<void()>& action) const {
    presenter_.clearDetail();
    if (!binding_.isLoaded()) {
        note(QStringLiteral("未调用：没有已加载的动态库(%1)").arg(binding_.status()));
        return;
    }
    try {
        action();
    } catch (const FieldError& e) {
        presenter_.fieldError(e);
    }
    if (afterClick_) afterClick_();
}

QStringList CommandContext::connectedCards() const {
    const auto list = reinterpret_cast<decltype(&::GetServerCards)>(binding_.resolve("GetServerCards"));
    if (!list) return {};
    // A card may connect between asking the size and asking the list: ask again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int needed = list(nullptr, 0);
        if (needed >= 0) return {};
        QByteArray buffer(-needed, '\0');
        const int count = list(buffer.data(), static_cast<int>(buffer.size()));
        if (count >= 0) return QString::fromLatin1(buffer.constData()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    return {};
}

int CommandContext::run(const char* name, const CallLine& line, const QString& call,
                        const std::function<int()>& invoke) const {
    // The calling-service family writes its cs_logs/ under the working folder.
    std::optional<ScopedWorkingFolder> folder;
    if (line.kind == CallLine::Kind::CallingService) {
        folder.emplace(DataFolder());
        if (!callingServiceLogNamed_) {
            callingServiceLogNamed_ = true;
            log_->addNote(QStringLiteral("叫号服务的调用日志写入 %1").arg(DisplayPath(CallingServiceLogFile())));
        }
    }
    trace_->takeLines();  // nothing but this call's own events under it
    trace_->takeFrames();
    const int result = runner_->run(QStringLiteral("%1，%2").arg(QString::fromLatin1(name), line.text), invoke);
    folder.reset();
    log_->addCall(line.text, call, ResultWithMeaning(QString::fromLatin1(name), result), trace_->takeLines());
    const std::vector<TracedFrame> frames = trace_->takeFrames();
    if (framesWritten_ && !frames.empty()) framesWritten_(frames);
    explainFailure(line, result);
    return result;
}

void CommandContext::explainFailure(const CallLine& line, int result) const {
    if (result == 0 || !line.viaServer()) return;
    const QStringList cards = connectedCards();
    if (cards.contains(line.card)) return;
    const QString why = QStringLiteral("控制卡%1未连接到本机服务(已连接的控制卡：%2)")
                            .arg(line.card.isEmpty() ? QStringLiteral("(IP为空)") : line.card,
                                 cards.isEmpty() ? QStringLiteral("无") : cards.join(QStringLiteral("、")));
    log_->addNote(why);
    presenter_.addDetail(why + QStringLiteral("。"));
}
