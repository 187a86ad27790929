// SPDX-License-Identifier: Apache-2.0
#include "command_context.h"

#include <QPushButton>
#include <QWidget>

CommandContext::CommandContext(QWidget* window, const QString& libraryPath, bool allTabs)
    : binding_(libraryPath), presenter_(window), unreachable_(allTabs ? nullptr : std::make_unique<QWidget>()) {}

CommandContext::~CommandContext() = default;

void CommandContext::keepOutOfReach(QWidget* widget) const {
    // Reparenting takes it out of its layout as well.
    if (unreachable_) widget->setParent(unreachable_.get());
}

QPushButton* CommandContext::button(const QString& name, const QString& caption, std::function<void()> handler) const {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, b, [handler = std::move(handler)] { handler(); });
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

void CommandContext::click(const std::function<void()>& action) const {
    if (!binding_.isLoaded()) return;
    try {
        action();
    } catch (const FieldConversionError& e) {
        presenter_.conversionError(e);
    }
}
