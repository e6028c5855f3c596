/*
 * Builds and shows three top-level report windows from JSON reports computed beforehand; no data
 * set is read and no figure calculated here. Each opener creates its window through one helper,
 * stacks labels, tabs and buttons in a vertical layout, shows it and returns the pointer without
 * waiting for the user. The system overview takes its figures with at(), so the sections and
 * fields it names must be present, while the other two windows fall back to empty text for what is
 * missing. Export buttons answer through the `dialogs` pointer passed in, which must stay valid as
 * long as the window is open.
 */
#include "finance/statistika_dialogs.h"

#include <string>
#include <utility>
#include <vector>

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "core/text.h"
#include "finance/statistics_export.h"
#include "i18n/jezici.h"
#include "ui/dialogs.h"

namespace vlx::finance {
namespace {

using core::to_qstring;
using i18n::prevod;

// Qt::Window gives the widget a frame of its own although it has a parent, which still owns it and
// deletes it along with itself. WA_DeleteOnClose destroys the widget once it is closed, so a
// pointer returned by the openers must not be used after that.
QWidget* new_window(QWidget* parent, const QString& title, int width, int height) {
    auto* window = new QWidget(parent, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    window->resize(width, height);
    return window;
}

// The label belongs to `parent`. The object name stays the same whatever language the text is in,
// so code can find the label by it.
QLabel* label(QWidget* parent, const QString& text, int size, bool bold, const char* name) {
    auto* l = new QLabel(text, parent);
    QFont font("Arial", size);
    font.setBold(bold);
    l->setFont(font);
    l->setObjectName(name);
    return l;
}

// Because the windows carry WA_DeleteOnClose, a click ends up deleting the window and this button
// with it, not merely hiding them.
QPushButton* close_button(QWidget* window) {
    auto* button = new QPushButton(prevod("close"), window);
    button->setObjectName("close");
    QObject::connect(button, &QPushButton::clicked, window, &QWidget::close);
    return button;
}

// The foot of a report window: the PDF export button, which runs `on_export`,
// at the left and the close button at the right.
template <class OnExport>
void add_export_row(QWidget* window, QVBoxLayout* layout, OnExport on_export) {
    // This layout has no owner until addLayout at the end hands it to `layout`; the two buttons
    // are children of `window` from the start.
    auto* buttons = new QHBoxLayout;
    auto* export_button = new QPushButton(prevod("export_pdf"), window);
    export_button->setObjectName("export_pdf");
    // With `window` as the context object the connection ends when the window is destroyed. The
    // callable outlives this function, so it must hold copies, not references to locals or
    // parameters of the opener.
    QObject::connect(export_button, &QPushButton::clicked, window, std::move(on_export));
    buttons->addWidget(export_button);
    buttons->addStretch(1);
    buttons->addWidget(close_button(window));
    layout->addLayout(buttons);
}

// Throws when the section or the name is absent. An integer 12 gives "12"; anything else is
// written as JSON, so 2.5 gives "2.5" and a text would keep its quotes.
std::string figure(const Json& record, const char* section, const char* name) {
    const Json& value = record.at(section).at(name);
    return value.is_number_integer() ? std::to_string(value.get<long long>()) : value.dump();
}
// The field must hold a number, whole or fractional: get<double> throws on a text or null, and
// at() on a missing name.
std::string money(const Json& record, const char* section, const char* name) {
    return i18n::format_valuta(record.at(section).at(name).get<double>());
}

// One sub-tab: a label whose text opens with an empty line and indents
// every line by eight blanks.
void add_lines_tab(QTabWidget* tabs, const QString& title, const std::vector<std::string>& lines) {
    // Created without a parent; addTab at the end passes it, with its layout and label, to the tab
    // widget.
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    QString text;
    // The break goes before each line, not after it, which is what produces the empty first line:
    // "A" and "B" become a break, eight blanks, "A", a break, eight blanks, "B".
    for (const auto& line : lines) text += "\n        " + to_qstring(line);
    auto* l = label(tab, text, 12, false, "report_lines");
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(l);
    layout->addStretch(1);
    tabs->addTab(tab, title);
}

}  // namespace

// All figures are turned into text while the window is being built, so `report` need not outlive
// the call and later changes to it do not show.
QWidget* open_system_overview_window(QWidget* parent, const Json& report, vlx::ui::Dialogs* dialogs) {
    QWidget* window = new_window(parent, prevod("system_overview", "System Overview"), 1200, 800);
    window->setObjectName("system_overview_window");
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(label(window, prevod("complete_system_overview", "Complete System Overview"), 16, true,
                            "heading"));
    layout->addWidget(label(window,
                            prevod("report_date", "Report date") + ": " +
                                    to_qstring(report.value("datum_izvestaja", std::string())),
                            10, false, "report_date"));
    auto* tabs = new QTabWidget(window);
    tabs->setObjectName("report_tabs");
    const Json& r = report;
    add_lines_tab(tabs, prevod("system_status", "System Status"),
                  {"[LIST] Total materials: " + figure(r, "sistem_status", "total_materials"),
                   "[FACTORY] Total products: " + figure(r, "sistem_status", "total_products"),
                   "🧩 Total BOMs: " + figure(r, "sistem_status", "total_bom_ova"),
                   "[LIST] Total Work Orders: " + figure(r, "sistem_status", "total_work_orders"),
                   "[MONEY] Total inventory value: " + money(r, "sistem_status", "ukupna_vrednost_zaliha"),
                   "[WARNING] Number of errors: " + figure(r, "sistem_status", "broj_gresaka")});
    add_lines_tab(tabs, prevod("price_list"),
                  {"[DATA] Total materials: " + figure(r, "cenovnik_analiza", "total_materials"),
                   "[WARNING] Materials without prices: " + figure(r, "cenovnik_analiza", "materijali_bez_cena"),
                   "[MONEY] Average price: " + money(r, "cenovnik_analiza", "prosecna_cena")});
    // The materials without stock come as a list, not as a number, so the line shows the list's
    // size; an empty list gives 0.
    add_lines_tab(tabs, prevod("inventory"),
                  {"[DATA] Total materials in inventory: " + figure(r, "zalihe_analiza", "total_materials_u_zalihama"),
                   "[MONEY] Total value: " + money(r, "zalihe_analiza", "ukupna_vrednost"),
                   "[WARNING] Materials without stock: " +
                           std::to_string(r.at("zalihe_analiza").at("materijali_bez_zaliha").size())});
    add_lines_tab(tabs, "🧩 " + prevod("bom", "BOM"),
                  {"[DATA] Total BOMs: " + figure(r, "bom_analiza", "total_bom_ova"),
                   "[FACTORY] Products with BOM: " + figure(r, "bom_analiza", "proizvodi_sa_bom"),
                   "📦 " + i18n::get_prevod("materials_in_boms") + ": []"});
    add_lines_tab(tabs, prevod("production"),
                  {"[LIST] Total Work Orders: " + figure(r, "proizvodnja_analiza", "total_work_orders"),
                   "[REFRESH] Active Work Orders: " + figure(r, "proizvodnja_analiza", "aktivni_work_orders"),
                   "[OK] Completed Work Orders: " + figure(r, "proizvodnja_analiza", "zavrseni_work_orders"),
                   "[ERROR] Cancelled Work Orders: " + figure(r, "proizvodnja_analiza", "otkazani_work_orders")});
    add_lines_tab(tabs, prevod("finansije", "Finance"),
                  {"[DATA] Total transactions: " + figure(r, "finansije_analiza", "total_transakcija"),
                   "[MONEY] Total income: " + money(r, "finansije_analiza", "ukupni_prihodi"),
                   "💸 Total expenses: " + money(r, "finansije_analiza", "ukupni_rashodi"),
                   "[CHART] Profit: " + money(r, "finansije_analiza", "profit")});
    add_lines_tab(tabs, prevod("errors", "Errors"),
                  {i18n::get_prevod("no_validation_errors", "[OK] No validation errors!")});
    layout->addWidget(tabs, 1);

    add_export_row(window, layout,
                   [dialogs] { dialogs->info(prevod("export"), prevod("pdf_export_nije_dostupan")); });
    window->show();
    return window;
}

QWidget* open_material_chain_window(QWidget* parent, const QString& materijal, const Json& report) {
    QWidget* window = new_window(parent, prevod("material_chain", "Material Chain") + " - " + materijal, 1000, 700);
    window->setObjectName("material_chain_window");
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(label(window, "🔗 " + prevod("material_chain_analysis") + ": " + materijal, 14, true,
                            "heading"));
    // A report without "greska" leaves this label empty; the heading and the close button are
    // shown all the same.
    auto* error = label(window, to_qstring(report.value("greska", std::string())), 12, false, "greska");
    error->setStyleSheet("color: red;");
    layout->addWidget(error);
    layout->addStretch(1);
    layout->addWidget(close_button(window), 0, Qt::AlignRight);
    window->show();
    return window;
}

QWidget* open_financial_report_window(QWidget* parent, const Json& report, vlx::ui::Dialogs* dialogs,
                                      const QString& base_dir) {
    const QString title = prevod("financial_report", "Financial Report");
    QWidget* window = new_window(parent, title, 1000, 700);
    window->setObjectName("financial_report_window");
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(label(window, title, 14, true, "heading"));
    // A report without a period gives an empty object here, so both dates below come out empty
    // instead of throwing.
    const Json period = report.value("period", Json::object());
    QString od = to_qstring(period.value("datum_od", std::string()));
    QString do_ = to_qstring(period.value("datum_do", std::string()));
    // An empty date means the period is open on that side. With "2024-01-01" and no end date the
    // line reads the first date, " - " and the text of "end".
    if (od.isEmpty()) od = prevod("start");
    if (do_.isEmpty()) do_ = prevod("end");
    layout->addWidget(label(window, prevod("period") + ": " + od + " - " + do_, 10, false, "period"));
    auto* tabs = new QTabWidget(window);
    tabs->setObjectName("report_tabs");
    tabs->addTab(new QWidget, prevod("total", "Total"));
    tabs->addTab(new QWidget, prevod("income"));
    tabs->addTab(new QWidget, "💸 " + prevod("expenses", "Expenses"));
    tabs->addTab(new QWidget, prevod("profitability"));
    layout->addWidget(tabs, 1);

    // `base_dir` is captured by value because the click comes after this function has returned and
    // the caller's string may be gone.
    add_export_row(window, layout, [dialogs, base_dir] {
        // The stamp is taken at the click, not when the window opens, so the path follows the time
        // of each export. A failure to prepare it is shown as an error and ends the handler.
        auto path = stats::export_financial_pdf_path(base_dir.toStdString(), stats::file_stamp_now());
        if (!path) {
            dialogs->error(prevod("greska"), prevod("greska_pri_exportu_pdf") + ": " + to_qstring(path.error().text()));
            return;
        }
        dialogs->info(prevod("info"), prevod("pdf_export_nije_dostupan") + ": " + to_qstring(*path));
    });
    window->show();
    return window;
}

}  // namespace vlx::finance
