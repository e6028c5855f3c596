// The user manual: the last page of the main notebook, nine read-only text
// pages in an inner notebook, in the language of start-up.
#pragma once

#include <QObject>
#include <QString>

#include "ui/page.h"

class QTabWidget;
class QWidget;

namespace vlx::ui {
class Notebook;
}

namespace vlx::i18n {

class KorisnickoUputstvoTab : public QObject, public vlx::ui::Page {
    Q_OBJECT
public:
    // Keeps the parent window; the page takes no data and has no refresh.
    explicit KorisnickoUputstvoTab(QWidget* parent);

    // Adds the page, titled "📖 " + the manual's caption, and its nine pages.
    QString title() const override;
    void create_tab(vlx::ui::Notebook* notebook) override;
    QWidget* page() const override { return frame_; }

    // The text without tag marks such as "[OK] " (a bracket of capitals and
    // blanks and the white space after it) and without blanks before line
    // ends. The text unchanged if cleaning fails.
    static QString _clean(const QString& text);

    QWidget* root() const { return root_; }
    QWidget* frame() const { return frame_; }
    QTabWidget* manual_notebook() const { return manual_notebook_; }

private:
    void create_getting_started_tab();
    void create_inventory_guide_tab();
    void create_financial_guide_tab();
    void create_accounting_guide_tab();
    void create_production_guide_tab();
    void create_sales_guide_tab();
    void create_reports_guide_tab();
    void create_troubleshooting_tab();
    void create_faq_tab();
    void add_text_page(const QString& title, const QString& text, bool clean);

    QWidget* root_;
    QWidget* frame_ = nullptr;
    QTabWidget* manual_notebook_ = nullptr;
};

}  // namespace vlx::i18n
