// SPDX-License-Identifier: Apache-2.0
// Small builders for the window's labelled fields, shared by the layout files.
#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// A caption and a one-line field side by side at (row, column) and (row, column + 1).
QLineEdit* AddLabeledEdit(QGridLayout* grid, int row, int column, const QString& name, const QString& caption,
                          const QString& value);
QComboBox* AddLabeledCombo(QGridLayout* grid, int row, int column, const QString& name, const QString& caption,
                           const QStringList& items, int selected);
QPlainTextEdit* AddLabeledMemo(QGridLayout* grid, int row, int column, const QString& name, const QString& caption,
                               const QString& value);
QLabel* AddNote(QGridLayout* grid, int row, int column, const QString& text);
QGroupBox* Group(const QString& title, QWidget* parent = nullptr);
// A grid with the window's tight margins.
QGridLayout* TightGrid(QWidget* owner);

// The nine entry and exit effects of bar screens and queue-calling windows.
QStringList Effects();

// A tab's usual shape: labelled fields in a grid above a row of buttons.
struct FieldsOverButtons {
    explicit FieldsOverButtons(QWidget* owner);
    void add(QPushButton* button);
    // Pushes the fields and buttons to the top left.
    void finish();

    QVBoxLayout* column = nullptr;
    QGridLayout* fields = nullptr;
    QHBoxLayout* buttons = nullptr;
};
