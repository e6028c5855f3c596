// The user manual's page. Titles and texts are looked up when the page is
// built; the manual keeps them for the life of the window.
#include "i18n/korisnicko_uputstvo_tab.h"

#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "i18n/jezici.h"
#include "ui/notebook.h"

namespace vlx::i18n {
namespace {

// Shown in the subtitle and in the heading of the first text page.
constexpr const char* kVersion = "v6.1";

// The title is counted in code points, because an emoji takes two units of a QString: "📖 A" has
// size 4 but gets a rule of 3.
QString underlined(const QString& title, QChar rule) {
    // One rule character per character the reader sees.
    return title + "\n" + QString(static_cast<qsizetype>(title.toStdU32String().size()), rule);
}

}  // namespace

// Builds no widgets: frame_ and manual_notebook_ stay null until create_tab runs.
KorisnickoUputstvoTab::KorisnickoUputstvoTab(QWidget* parent) : root_(parent) {}

QString KorisnickoUputstvoTab::title() const {
    return QStringLiteral("📖 ") + prevod("user_manual_tab_main", "User Manual");
}

// Builds from the top down: title, subtitle, inner notebook, then the nine text pages. The inner
// notebook must exist before the first create_..._tab call, since add_text_page puts its page
// straight into it.
void KorisnickoUputstvoTab::create_tab(vlx::ui::Notebook* notebook) {
    frame_ = new QWidget;
    notebook->addTab(frame_, title());
    auto* layout = new QVBoxLayout(frame_);
    // No top margin and no spacing: the labels below bring their own vertical margins, so the gaps
    // are set label by label.
    layout->setContentsMargins(20, 0, 20, 20);
    layout->setSpacing(0);

    // Looked up without a fallback, so a missing text would show the key itself here.
    auto* title = new QLabel(prevod("velmora_kestrin"), frame_);
    title->setObjectName("manual_title");
    title->setFont(QFont("Arial", 16, QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    title->setContentsMargins(0, 20, 0, 20);
    layout->addWidget(title);

    auto* subtitle = new QLabel(prevod("user_manual_subtitle", "Complete User Manual") + " - " + kVersion, frame_);
    subtitle->setObjectName("manual_subtitle");
    subtitle->setFont(QFont("Arial", 12));
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setContentsMargins(0, 5, 0, 5);
    layout->addWidget(subtitle);

    // 20 pixels on every side of the inner notebook: above it here, the
    // frame's margins at the sides and below.
    layout->addSpacing(20);
    manual_notebook_ = new QTabWidget(frame_);
    manual_notebook_->setObjectName("manual_notebook");
    // The stretch of 1 gives the notebook the height left over, while the two labels keep their
    // natural height.
    layout->addWidget(manual_notebook_, 1);

    // The order of these calls is the order of the inner tabs.
    create_getting_started_tab();
    create_inventory_guide_tab();
    create_financial_guide_tab();
    create_accounting_guide_tab();
    create_production_guide_tab();
    create_sales_guide_tab();
    create_reports_guide_tab();
    create_troubleshooting_tab();
    create_faq_tab();
}

// Adds one scrollable page to the inner notebook. With `clean` set the text goes through _clean
// first; otherwise it is shown exactly as looked up.
void KorisnickoUputstvoTab::add_text_page(const QString& title, const QString& text, bool clean) {
    auto* page = new QWidget;
    // The tab widget takes ownership of the page, which is why it is created without a parent.
    manual_notebook_->addTab(page, title);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* area = new QPlainTextEdit(page);
    area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    area->setFont(QFont("Arial", 10));  // Qt substitutes where Arial is missing
    // Set as plain text, so angle brackets and the like in a translation appear literally.
    area->setPlainText(clean ? _clean(text) : text);
    // Scrolling and selecting still work; typing does not.
    area->setReadOnly(true);
    layout->addWidget(area);
}

void KorisnickoUputstvoTab::create_getting_started_tab() {
    const QString heading = prevod("velmora_kestrin") + " " + kVersion;
    // The rule under the heading is made from the finished heading, so it fits whatever length the
    // translated name has.
    add_text_page(prevod("getting_started", "Getting Started"),
                  "\n" + underlined(heading, '=') + "\n" + prevod("manual_getting_started_text"), true);
}

void KorisnickoUputstvoTab::create_inventory_guide_tab() {
    add_text_page(prevod("inventory_guide", "Inventory"), prevod("manual_inventory_text"), true);
}

void KorisnickoUputstvoTab::create_financial_guide_tab() {
    add_text_page(prevod("finance_guide", "Finance"), prevod("manual_finance_text"), true);
}

void KorisnickoUputstvoTab::create_accounting_guide_tab() {
    add_text_page(prevod("accounting_guide", "Accounting"), prevod("manual_accounting_text"), true);
}

void KorisnickoUputstvoTab::create_production_guide_tab() {
    add_text_page(prevod("production_guide", "Production"), prevod("manual_production_text"), true);
}

void KorisnickoUputstvoTab::create_sales_guide_tab() {
    add_text_page(prevod("sales_guide", "Sales"), prevod("manual_sales_text"), true);
}

void KorisnickoUputstvoTab::create_reports_guide_tab() {
    add_text_page(prevod("reports_guide", "Reports"), prevod("manual_reports_text"), true);
}

void KorisnickoUputstvoTab::create_troubleshooting_tab() {
    // The last two pages keep their marks: they point at what the user sees.
    add_text_page(prevod("troubleshooting_guide", "Troubleshooting"), prevod("manual_troubleshooting_text"), false);
}

void KorisnickoUputstvoTab::create_faq_tab() {
    // The question mark is added here, so the translated caption needs none of its own.
    add_text_page(QStringLiteral("❓ ") + prevod("faq_guide", "FAQ"), prevod("manual_faq_text"), false);
}

// For example "[OK] Saved  \nNext" becomes "Saved\nNext". Tags with small letters or digits, such
// as "[Ok]" or "[F1]", do not match and stay.
QString KorisnickoUputstvoTab::_clean(const QString& text) {
    // The white space after a tag includes line breaks, so a tag alone on its line takes that
    // line's break with it.
    static const QRegularExpression tag(QStringLiteral("\\[[A-Z ]+\\]\\s*"));
    static const QRegularExpression blanks_before_break(QStringLiteral("[ \\t]+\\n"));
    if (!tag.isValid() || !blanks_before_break.isValid()) return text;
    QString cleaned = text;
    cleaned.remove(tag);
    // Just blanks and tabs directly before a break go; those at the very end of the text, with no
    // break after them, stay.
    cleaned.replace(blanks_before_break, QStringLiteral("\n"));
    return cleaned;
}

}  // namespace vlx::i18n
