// The grid of labelled fields and the coloured status line of the finance
// pages.
#include "finance/ui/page_widgets.h"

#include <QGridLayout>
#include <QLabel>

#include "ui/status_line.h"

namespace vlx::finance {

// Each field takes two cells, label then widget, so the column moves on by two: from column 0 the
// first pair fills 0 and 1, the next 2 and 3.
void FieldGrid::place(const QString& label, QWidget* field) {
    grid_->addWidget(new QLabel(label + ":", parent_), row_, column_);
    grid_->addWidget(field, row_, column_ + 1);
    column_ += 2;
}

// A widget without a label takes one cell, so fields placed after it no longer line up with rows
// of pure pairs.
void FieldGrid::add(QWidget* widget) { grid_->addWidget(widget, row_, column_++); }

void FieldGrid::next_row() {
    ++row_;
    column_ = 0;
}

void show_status(QLabel* line, const QString& message, const QString& kind, int duration) {
    if (!line) return;
    // An unknown kind keeps this black.
    QString colour = "black";
    if (kind == "info") colour = "blue";
    if (kind == "warning") colour = "orange";
    if (kind == "error") colour = "red";
    if (kind == "success") colour = "green";
    line->setStyleSheet("color: " + colour + ";");
    line->setText(message);
    vlx::ui::clear_status_after(line, duration);
}

}  // namespace vlx::finance
