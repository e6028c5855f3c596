// The body of a business page that a later version fills: the page is in its
// place in the notebook, with its title and its refresh steps, and says that
// it is coming.
#pragma once

#include <string>

#include <QString>

#include "ui/page.h"

class QTabWidget;
class QWidget;

namespace vlx::ui {

enum class PageKind { plain, scrollable };

// Adds the page under `title` and returns the widget the notebook holds.
QWidget* add_pending_page(QTabWidget* notebook, const QString& title, PageKind kind);

// A page whose body is still to come. Subclasses name their refresh steps and
// may add a reaction once the page is in the notebook.
class PendingPage : public Page {
public:
    PendingPage(const PageContext& context, std::string title_key, std::string title_fallback, PageKind kind);

    QString title() const override;
    // Adds the page, runs its refresh steps as its first fill, then on_created.
    void create_tab(Notebook* notebook) override;
    QWidget* page() const override { return page_; }

protected:
    virtual void on_created(Notebook* /*notebook*/) {}
    const PageContext& context() const { return context_; }

private:
    PageContext context_;
    std::string title_key_, title_fallback_;
    PageKind kind_;
    QWidget* page_ = nullptr;
};

}  // namespace vlx::ui
