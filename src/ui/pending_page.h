// The body of a business page that a later version fills: the page is in its
// place in the notebook, with its title, and says that it is coming.
#pragma once

#include <QString>

class QTabWidget;
class QWidget;

namespace vlx::ui {

enum class PageKind { plain, scrollable };

// Adds the page under `title` and returns the frame that holds its content.
QWidget* add_pending_page(QTabWidget* notebook, const QString& title, PageKind kind);

}  // namespace vlx::ui
