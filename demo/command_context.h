// SPDX-License-Identifier: Apache-2.0
// What every tab of the window shares: the library binding, the way results are shown,
// the settings strip's fields, the server buttons, and the place where controls out of
// the user's reach are kept.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "field_reader.h"
#include "result_presenter.h"
#include "tavex_binding.h"

class QPushButton;
class QWidget;
class SettingsStrip;

class CommandContext {
public:
    // The builder exports' page: one page, so areas and templates land on the page just
    // added.
    static constexpr int kPageNo = 1;

    CommandContext(QWidget* window, const QString& libraryPath, bool allTabs);
    ~CommandContext();

    TavexBinding& binding() { return binding_; }
    const TavexBinding& binding() const { return binding_; }
    const ResultPresenter& presenter() const { return presenter_; }
    const SettingsStrip& settings() const { return *settings_; }
    void setSettings(const SettingsStrip* settings) { settings_ = settings; }
    bool allTabs() const { return !unreachable_; }
    // Holds what is out of reach: a widget outside the window, never shown, so neither
    // the user nor an accessibility client finds it; nullptr with allTabs.
    QWidget* unreachable() const { return unreachable_.get(); }
    // Moves the widget out of reach unless allTabs; call once it is in its layout.
    void keepOutOfReach(QWidget* widget) const;

    QPushButton* button(const QString& name, const QString& caption, std::function<void()> handler) const;
    // A button that works only while the card server runs; disabled at start.
    QPushButton* serverButton(const QString& name, const QString& caption, std::function<void()> handler);
    void setServerButtonsEnabled(bool enabled) const;

    // Runs a command click: nothing without a library; a field without a fitting number
    // ends it with the conversion message.
    void click(const std::function<void()>& action) const;
    // Looks the export up now and calls it; without it shows "not offered" and calls
    // nothing. PIXAVO_CALL names the export once.
    template <typename Fn, typename... Args>
    std::optional<int> callExport(const char* name, Args&&... args) const {
        const auto entry = reinterpret_cast<Fn>(binding_.resolve(name));
        if (!entry) {
            presenter_.notOffered(name);
            return std::nullopt;
        }
        const int result = entry(std::forward<Args>(args)...);
        ResultPresenter::called(name, result);
        return result;
    }

private:
    TavexBinding binding_;
    ResultPresenter presenter_;
    const SettingsStrip* settings_ = nullptr;
    std::unique_ptr<QWidget> unreachable_;
    std::vector<QPushButton*> serverButtons_;
};

// PIXAVO_CALL(context, OpenServer, port): the export's name and type from one word.
#define PIXAVO_CALL(context, name, ...) (context).callExport<decltype(&::name)>(#name __VA_OPT__(, ) __VA_ARGS__)
