/*
 * Puts a placeholder page into the notebook: a tab whose content is one centred, wrapped label.
 * create_tab keeps the widget the notebook holds, then runs the refresh steps and on_created, so
 * both find page() already set.
 */
#include "ui/pending_page.h"

#include <tuple>

#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "i18n/jezici.h"
#include "ui/notebook.h"
#include "ui/responsive_utils.h"

namespace vlx::ui {

QWidget* add_pending_page(QTabWidget* notebook, const QString& title, PageKind kind) {
    QWidget* page = nullptr;
    QWidget* content = nullptr;
    if (kind == PageKind::scrollable) {
        std::tie(page, content) = ScrollableTab::add_to(notebook, title);
    } else {
        page = content = new QWidget;
        notebook->addTab(content, title);
    }
    // The label goes into the content frame, which for a scrollable page lies inside the returned
    // widget; for a plain page the two are the same.
    auto* layout = new QVBoxLayout(content);
    auto* label = new QLabel(i18n::prevod("stranica_u_pripremi", "This page is being prepared and comes in a later version."),
                             content);
    label->setObjectName("pending_page_label");
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addStretch(1);
    return page;
}

PendingPage::PendingPage(const PageContext& context, std::string title_key, std::string title_fallback, PageKind kind)
    : context_(context), title_key_(std::move(title_key)), title_fallback_(std::move(title_fallback)), kind_(kind) {}

QString PendingPage::title() const {
    return title_fallback_.empty() ? i18n::prevod(title_key_) : i18n::prevod(title_key_, title_fallback_);
}

void PendingPage::create_tab(Notebook* notebook) {
    page_ = add_pending_page(notebook, title(), kind_);
    // refresh_steps() is virtual, so the steps a subclass names run here, in list order.
    for (const auto& step : refresh_steps()) step.run();
    on_created(notebook);
}

}  // namespace vlx::ui
