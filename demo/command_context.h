// SPDX-License-Identifier: Apache-2.0
// What every tab of the window shares: the library binding, the call log, the worker
// that runs calls, the way results are shown, the settings strip's fields, the server
// buttons, and the place where controls out of the user's reach are kept.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "call_line.h"
#include "call_log.h"
#include "call_runner.h"
#include "call_trace.h"
#include "field_reader.h"
#include "result_presenter.h"
#include "tavex_binding.h"

class QPushButton;
class QWidget;
class SettingsStrip;

// How the call log shows an argument: numbers as they are, texts decoded from GBK and
// quoted (control bytes as \xNN), paths relative to the folder the window started from
// when they lie below it.
QString ArgumentText(int value);
QString ArgumentText(signed char value);
QString ArgumentText(const char* text);
QString ArgumentText(const FileName8Bit& path);

class CommandContext {
public:
    // The builder exports' page: one page, so areas and templates land on the page just
    // added.
    static constexpr int kPageNo = 1;

    CommandContext(QWidget* window, const QString& libraryPath, bool allTabs);
    ~CommandContext();

    TavexBinding& binding() { return binding_; }
    const TavexBinding& binding() const { return binding_; }
    // Loads the library and starts its trace, when it offers one; release stops both.
    bool load();
    void release();
    const ResultPresenter& presenter() const { return presenter_; }
    CallLog& log() const { return *log_; }
    CallRunner& runner() const { return *runner_; }
    const SettingsStrip& settings() const { return *settings_; }
    void setSettings(const SettingsStrip* settings) { settings_ = settings; }
    bool allTabs() const { return !unreachable_; }
    // Holds what is out of reach: a widget outside the window, never shown, so neither
    // the user nor an accessibility client finds it; nullptr with allTabs.
    QWidget* unreachable() const { return unreachable_.get(); }
    // Moves the widget out of reach unless allTabs; call once it is in its layout.
    void keepOutOfReach(QWidget* widget) const;

    // A button whose clicks the call log names by its caption.
    QPushButton* button(const QString& name, const QString& caption, std::function<void()> handler) const;
    // A button that works only while the card server runs; disabled at start.
    QPushButton* serverButton(const QString& name, const QString& caption, std::function<void()> handler);
    void setServerButtonsEnabled(bool enabled) const;

    // Runs a command click: nothing without a library (the log says why); a field that
    // cannot be sent ends it with a box naming the field. Then runs afterClick.
    void click(const std::function<void()>& action) const;
    // Why a click ends without a box, in the call log: "未发送：控制卡IP为空".
    void note(const QString& reason) const;
    // Runs once a click is over (the window closes then if that was asked for meanwhile).
    void setAfterClick(std::function<void()> afterClick) { afterClick_ = std::move(afterClick); }
    // Is told of the frames each call wrote, once it is over (the panel preview).
    void setFramesWritten(std::function<void(const std::vector<TracedFrame>&)> framesWritten) {
        framesWritten_ = std::move(framesWritten);
    }

    // The cards the library's server has registered, in the order they connected.
    QStringList connectedCards() const;

    // Looks the export up now and calls it on the worker; without it shows "not offered"
    // and calls nothing. Every call goes into the call log. PIXAVO_CALL names the export once.
    template <typename Fn, typename... Args>
    std::optional<int> callExport(const char* name, const CallLine& line, const Args&... args) const {
        const QString call = QString::fromLatin1(name) + QLatin1Char('(') +
                             QStringList{ArgumentText(args)...}.join(QStringLiteral(", ")) + QLatin1Char(')');
        const auto entry = reinterpret_cast<Fn>(binding_.resolve(name));
        if (!entry) {
            log_->addCall(line.text, call, QStringLiteral("未调用：当前动态库未提供此函数"));
            presenter_.notOffered(name);
            return std::nullopt;
        }
        return run(name, line, call, [entry, &args...] { return static_cast<int>(entry(args...)); });
    }

private:
    int run(const char* name, const CallLine& line, const QString& call, const std::function<int()>& invoke) const;
    void explainFailure(const CallLine& line, int result) const;

    TavexBinding binding_;
    std::unique_ptr<CallTrace> trace_;
    std::unique_ptr<CallLog> log_;
    std::unique_ptr<CallRunner> runner_;
    ResultPresenter presenter_;
    const SettingsStrip* settings_ = nullptr;
    std::unique_ptr<QWidget> unreachable_;
    std::vector<QPushButton*> serverButtons_;
    std::function<void()> afterClick_;
    std::function<void(const std::vector<TracedFrame>&)> framesWritten_;
    mutable QString currentClick_;  // the caption of the button whose click is under way
    mutable bool callingServiceLogNamed_ = false;
};

// PIXAVO_CALL(context, line, OpenServer, port): the export's name and type from one word.
#define PIXAVO_CALL(context, line, name, ...) \
    (context).callExport<decltype(&::name)>(#name, (line)__VA_OPT__(, ) __VA_ARGS__)
