// What the finance pages and the edit window build alike: a button reading
// the text of its key that runs an action, and the labelled fields of a form
// laid out on a grid.
#pragma once

#include <string>
#include <utility>

#include <QBoxLayout>
#include <QObject>
#include <QPushButton>
#include <QString>

#include "i18n/jezici.h"

class QGridLayout;
class QLabel;
class QWidget;

namespace vlx::finance {

// A button reading the text of `key` at the end of `row`, named `name` (the
// key itself when empty), that runs `action` when clicked while `receiver`
// lives.
template <class Action>
QPushButton* key_button(QWidget* parent, QBoxLayout* row, const char* key, QObject* receiver, Action action,
                        const QString& name = {}) {
    auto* button = new QPushButton(i18n::prevod(key), parent);
    button->setObjectName(name.isEmpty() ? QString(key) : name);
    QObject::connect(button, &QPushButton::clicked, receiver, std::move(action));
    row->addWidget(button);
    return button;
}

// What a field's widget holds as typed: a line's text, a choice's stored
// value (its item data) where it has one, else its text.
std::string typed_text(const QWidget* widget);

// Fields laid out left to right on a grid: each a label (its text and ":")
// and its widget in the next two columns, until next_row() starts a row.
class FieldGrid {
public:
    // Labels are made as children of `parent`.
    FieldGrid(QGridLayout* grid, QWidget* parent) : grid_(grid), parent_(parent) {}

    void place(const QString& label, QWidget* field);
    // `widget` alone in the next column.
    void add(QWidget* widget);
    void next_row();
    int row() const { return row_; }

private:
    QGridLayout* grid_;
    QWidget* parent_;
    int row_ = 0;
    int column_ = 0;
};

}  // namespace vlx::finance
