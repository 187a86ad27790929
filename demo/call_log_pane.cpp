// SPDX-License-Identifier: Apache-2.0
#include "call_log_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "call_log.h"

namespace {

enum Column { kTime, kLine, kText, kResult };

}  // namespace

CallLogPane::CallLogPane(CallLog& log, QWidget* parent) : QDockWidget(QStringLiteral("调用记录"), parent), log_(log) {
    setObjectName(QStringLiteral("dockCallLog"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(4, 2, 4, 4);
    column->setSpacing(2);

    auto* buttons = new QHBoxLayout;
    auto* copyButton = new QPushButton(QStringLiteral("复制"));
    copyButton->setObjectName(QStringLiteral("btnCopyCallLog"));
    copyButton->setToolTip(QStringLiteral("复制选中的记录(未选中时复制全部)"));
    auto* clearButton = new QPushButton(QStringLiteral("清空"));
    clearButton->setObjectName(QStringLiteral("btnClearCallLog"));
    for (QPushButton* b : {copyButton, clearButton}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);

    tree_ = new QTreeWidget;
    tree_->setObjectName(QStringLiteral("treeCallLog"));
    tree_->setHeaderLabels(
        {QStringLiteral("时间"), QStringLiteral("线路"), QStringLiteral("调用"), QStringLiteral("结果")});
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setUniformRowHeights(true);
    tree_->setAlternatingRowColors(true);
    tree_->header()->setStretchLastSection(true);
    tree_->setColumnWidth(kTime, tree_->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00.000")) + 28);
    tree_->setColumnWidth(kLine, 170);
    tree_->setColumnWidth(kText, 430);
    column->addWidget(tree_, 1);
    setWidget(body);

    connect(copyButton, &QPushButton::clicked, this, [this] { copy(); });
    connect(clearButton, &QPushButton::clicked, &log_, &CallLog::clear);
    auto* copyKey = new QShortcut(QKeySequence::Copy, tree_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(copyKey, &QShortcut::activated, this, [this] { copy(); });
    connect(&log_, &CallLog::added, this, &CallLogPane::append);
    connect(&log_, &CallLog::cleared, tree_, &QTreeWidget::clear);
    connect(&log_, &CallLog::dropped, this, [this](int count) {
        for (int i = 0; i < count && tree_->topLevelItemCount() > 0; ++i) delete tree_->takeTopLevelItem(0);
    });
    for (const CallLogEntry& e : log_.entries()) append(e);
}

void CallLogPane::append(const CallLogEntry& entry) {
    auto* item = new QTreeWidgetItem;
    item->setText(kTime, entry.time.toString(QStringLiteral("HH:mm:ss.zzz")));
    switch (entry.kind) {
        case CallLogEntry::Kind::Call:
            item->setText(kLine, entry.line);
            item->setText(kText, entry.text);
            item->setText(kResult, entry.result);
            break;
        case CallLogEntry::Kind::Note:
            item->setText(kLine, QStringLiteral("说明"));
            item->setText(kText, entry.text);
            break;
        case CallLogEntry::Kind::Box:
            item->setText(kLine, QStringLiteral("提示框"));
            item->setText(kText, entry.lines().constFirst().section(QStringLiteral("提示框："), 1));
            break;
    }
    for (int c = kLine; c <= kResult; ++c) item->setToolTip(c, item->text(c));
    for (const QString& d : entry.details) {
        auto* child = new QTreeWidgetItem(item);
        child->setText(kText, d);
        child->setToolTip(kText, d);
    }
    // The full lines, for copying exactly what the log holds.
    item->setData(kTime, Qt::UserRole, entry.lines());
    tree_->addTopLevelItem(item);
    tree_->scrollToItem(item);
}

QString CallLogPane::copiedText() const {
    QStringList lines;
    const QList<QTreeWidgetItem*> chosen = tree_->selectedItems();
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = tree_->topLevelItem(i);
        bool take = chosen.isEmpty() || chosen.contains(item);
        for (int c = 0; c < item->childCount() && !take; ++c) take = chosen.contains(item->child(c));
        if (take) lines << item->data(kTime, Qt::UserRole).toStringList();
    }
    return lines.join(QLatin1Char('\n'));
}

void CallLogPane::copy() const { QApplication::clipboard()->setText(copiedText()); }
