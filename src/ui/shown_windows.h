// What a window and a table get the first time they are shown, whenever they
// were built: a window loses its developer tags as the main window did at
// start-up, each of its fields is wide enough for what it holds and the
// window opens at least at the size its layout then needs; a table's columns
// are at least as wide as their titles and kept within the table's width.
#pragma once

#include <QString>

class QAbstractItemView;
class QWidget;

namespace vlx::ui {

// The longest text an entry field takes, so that it is made wide enough to
// show that text whole however the window's layout would squeeze it: a
// line edit or an editable combo box gets the least width for it now and
// again at its window's first show, when its font is final.
void takes_up_to(QWidget* field, const QString& longest);
// What `takes_up_to` gave the field; empty for a field given nothing.
QString longest_taken(const QWidget* field);
// The longest texts of the kinds of field the forms have.
namespace longest {
// An amount, price, quantity or percentage: the largest number a form
// stores, to the cent.
QString number();
// A product or customer code: six digits.
QString code();
// A date as the forms write it.
QString date();
// A bank account number: "160-0000000123456-78".
QString account();
// A free text: as many characters of a digit's width as the field is
// meant to show at once (the measure a field's width in characters is
// given in); longer texts scroll in it.
QString text(int characters);
}  // namespace longest

// Watches the application for first shows from now on. `started` (the main
// window, whose tags the start-up walk took) keeps its texts; its tables
// are fitted all the same. Installed once however often it is called.
void prepare_windows_when_shown(QWidget* started);

// The steps, one by one.
// Every field below `window` whose text is wider than its least width gets
// that width (up to sixty characters); a field of fixed width keeps it.
void fit_fields(QWidget* window);
// The window at least as large as its layout's least size, and never made
// smaller than that.
void open_at_layout_size(QWidget* window);
// Every column of the view at least as wide as its title.
void fit_column_titles(QAbstractItemView* view);
// The titles fitted, and from then on the columns kept within the view's
// width while they have room beyond their titles and the cells in view to
// give up, each in proportion to its spare room; they take back up to the
// widths they were built with as the view widens. A column the user resizes
// ends it for that view. While the columns leave room to the right, a column
// whose cells in view are cut takes that room; a cell still cut shows its
// whole text in its tooltip.
void keep_columns_within_width(QAbstractItemView* view);

}  // namespace vlx::ui
