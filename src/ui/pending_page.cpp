#include "ui/pending_page.h"

#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "i18n/jezici.h"
#include "ui/responsive_utils.h"

namespace vlx::ui {

QWidget* add_pending_page(QTabWidget* notebook, const QString& title, PageKind kind) {
    QWidget* content = nullptr;
    if (kind == PageKind::scrollable) {
        content = ScrollableTab::add_to(notebook, title).second;
    } else {
        content = new QWidget;
        notebook->addTab(content, title);
    }
    auto* layout = new QVBoxLayout(content);
    auto* label = new QLabel(i18n::prevod("stranica_u_pripremi", "This page is being prepared and comes in a later version."),
                             content);
    label->setObjectName("pending_page_label");
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addStretch(1);
    return content;
}

}  // namespace vlx::ui
