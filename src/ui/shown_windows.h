// What a window and a table get the first time they are shown, whenever they
// were built: a window loses its developer tags as the main window did at
// start-up, each of its fields is wide enough for what it holds and the
// window opens at least at the size its layout then needs; a table's columns
// are at least as wide as their titles and kept within the table's width.
#pragma once

class QAbstractItemView;
class QWidget;

namespace vlx::ui {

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
// ends it for that view.
void keep_columns_within_width(QAbstractItemView* view);

}  // namespace vlx::ui
