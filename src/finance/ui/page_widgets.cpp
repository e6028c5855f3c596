// The grid of labelled fields of the finance pages.
#include "finance/ui/page_widgets.h"

#include <QGridLayout>
#include <QLabel>


namespace vlx::finance {

void FieldGrid::place(const QString& label, QWidget* field) {
    grid_->addWidget(new QLabel(label + ":", parent_), row_, column_);
    grid_->addWidget(field, row_, column_ + 1);
    column_ += 2;
}

void FieldGrid::add(QWidget* widget) { grid_->addWidget(widget, row_, column_++); }

void FieldGrid::next_row() {
    ++row_;
    column_ = 0;
}

}  // namespace vlx::finance
