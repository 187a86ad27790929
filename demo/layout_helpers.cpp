// SPDX-License-Identifier: Apache-2.0
#include "layout_helpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Besides placing the label, this stores the caption on the field as a property. FieldCaption
// reads it back for error messages, so a field added without this helper is named there by its
// object name.
QLabel* Caption(QGridLayout* grid, int row, int column, const QString& caption, QWidget* buddy) {
    auto* label = new QLabel(caption);
    label->setBuddy(buddy);
    grid->addWidget(label, row, column);
    buddy->setProperty("caption", caption);
    return label;
}

}  // namespace

// Takes two cells, the caption in column and the field in the next one, so callers must keep
// column + 1 free. The combo and memo helpers below do the same.
QLineEdit* AddLabeledEdit(QGridLayout* grid, int row, int column, const QString& name, const QString& caption,
                          const QString& value) {
    auto* edit = new QLineEdit(value);
    edit->setObjectName(name);
    Caption(grid, row, column, caption, edit);
    grid->addWidget(edit, row, column + 1);
    return edit;
}

QComboBox* AddLabeledCombo(QGridLayout* grid, int row, int column, const QString& name, const QString& caption,
                           const QStringList& items, int selected) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->addItems(items);
    // Set after the items are in: an empty box has no entry to select, and the wish would be lost.
    box->setCurrentIndex(selected);
    Caption(grid, row, column, caption, box);
    grid->addWidget(box, row, column + 1);
    return box;
}

QPlainTextEdit* AddLabeledMemo(QGridLayout* grid, int row, int column, const QString& name, const QString& caption,
                               const QString& value) {
    auto* memo = new QPlainTextEdit(value);
    memo->setObjectName(name);
    // Keeps the memo to a few lines, as it would otherwise take the height the other rows need.
    memo->setMaximumHeight(60);
    Caption(grid, row, column, caption, memo);
    grid->addWidget(memo, row, column + 1);
    return memo;
}

// A plain label without a buddy or a stored caption, for texts that belong to no field or to one
// placed by hand.
QLabel* AddNote(QGridLayout* grid, int row, int column, const QString& text) {
    auto* note = new QLabel(text);
    grid->addWidget(note, row, column);
    return note;
}

QGroupBox* Group(const QString& title, QWidget* parent) { return new QGroupBox(title, parent); }

QGridLayout* TightGrid(QWidget* owner) {
    // Installs the grid as the owner's layout, so the owner must not have one yet.
    auto* grid = new QGridLayout(owner);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    return grid;
}

// An entry's position is what Index() gives for a drop-down filled with this list, so reordering
// the texts changes the number that is read.
QStringList Effects() {
    return {QStringLiteral("立即显示"),     QStringLiteral("从左向右移入"), QStringLiteral("从右向左移入"),
            QStringLiteral("从下向上移入"), QStringLiteral("从上向下移入"), QStringLiteral("从右向左展开"),
            QStringLiteral("从左向右展开"), QStringLiteral("从下向上展开"), QStringLiteral("从上向下展开")};
}

// The fields sit in a widget of their own, so the grid is separate from the button row below it.
// addLayout hands the parentless button row to the column.
FieldsOverButtons::FieldsOverButtons(QWidget* owner) : column(new QVBoxLayout(owner)), buttons(new QHBoxLayout) {
    auto* holder = new QWidget;
    fields = TightGrid(holder);
    column->addWidget(holder);
    column->addLayout(buttons);
}

void FieldsOverButtons::add(QPushButton* button) { buttons->addWidget(button); }

// Call this once, after the last button and the last widget in the column: whatever is added later
// would land behind the stretch.
void FieldsOverButtons::finish() {
    column->addStretch(1);
    buttons->addStretch(1);
    // columnCount() is one past the last used column. With one captioned field, columns 0 and 1
    // are in use and the empty column 2 shares the spare width.
    fields->setColumnStretch(fields->columnCount(), 1);
}
