// The grid of labelled fields of the finance pages.
#include "finance/ui/page_widgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace vlx::finance {

// A choice showing "Euro" with "EUR" stored gives "EUR". Null or any other kind of widget gives an
// empty text.
std::string typed_text(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return line->text().toStdString();
    if (const auto* choice = qobject_cast<const QComboBox*>(widget)) {
        const QVariant stored = choice->currentData();
        return (stored.isValid() ? stored.toString() : choice->currentText()).toStdString();
    }
    return {};
}

// Takes two columns where add() takes one: place() then add() fill columns 0 to 2.
void FieldGrid::place(const QString& label, QWidget* field) {
    grid_->addWidget(new QLabel(label + ":", parent_), row_, column_);
    grid_->addWidget(field, row_, column_ + 1);
    column_ += 2;
}

void FieldGrid::add(QWidget* widget) { grid_->addWidget(widget, row_, column_++); }

// Moves on even when the current row is empty.
void FieldGrid::next_row() {
    ++row_;
    column_ = 0;
}

}  // namespace vlx::finance
