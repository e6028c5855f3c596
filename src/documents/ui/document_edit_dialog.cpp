/*
 * Builds a modal form over a document's header fields and its lines, and returns the edited values
 * only when the user accepts. The lines live in the by-value parameter: adding appends to it,
 * deleting erases from it, and the table is only a drawing of it. A list of line indexes links
 * table rows to lines and is rebuilt with the table after each change. What counts as a valid line
 * is decided by the caller's make_line, and storing the result is left to the caller as well.
 */
#include "documents/ui/document_edit_dialog.h"

#include <numeric>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "documents/document_lines.h"
#include "documents/documents_fields.h"
#include "i18n/jezici.h"
#include "ui/dialogs.h"
#include "ui/shown_windows.h"

namespace vlx::documents {
namespace {

namespace df = documents::fields;

QString q(const std::string& s) { return QString::fromStdString(s); }

// The indexes 0 to n-1 in order, so three lines give 0, 1, 2; anything that is not an array gives
// an empty list.
std::vector<std::size_t> every_line(const Json& lines) {
    std::vector<std::size_t> all(lines.is_array() ? lines.size() : 0);
    std::iota(all.begin(), all.end(), std::size_t{0});
    return all;
}

}  // namespace

// options.make_line has to be set, because Add calls it without testing it; options.shown may stay
// empty.
std::optional<EditedDocument> edit_document_dialog(QWidget* parent, const Json& document, Json lines,
                                                   const std::vector<std::string>& product_choices,
                                                   const EditDialogOptions& options, vlx::ui::Dialogs& dialogs) {
    const EditDialogTexts& t = options.texts;
    const std::string broj = core::text_of(document, df::BROJ);
    // The dialog lives on the stack and owns the widgets below. The click handlers capture locals
    // by reference, which holds because exec() keeps this function running for as long as they can
    // fire.
    QDialog dialog(parent);
    dialog.setModal(true);
    dialog.resize(800, 700);
    dialog.setWindowTitle(i18n::prevod(t.naslov) + ": " + q(broj));
    auto* outer = new QVBoxLayout(&dialog);
    auto* group = new QGroupBox(i18n::prevod(t.naslov), &dialog);
    outer->addWidget(group);
    auto* layout = new QVBoxLayout(group);
    auto* form = new QFormLayout();
    layout->addLayout(form);
    auto* broj_edit = new QLineEdit(q(broj), group);
    auto* kupac_edit = new QLineEdit(q(core::text_of(document, df::KUPAC)), group);
    auto* datum_edit = new QLineEdit(q(core::text_of(document, df::DATUM)), group);
    vlx::ui::takes_up_to(broj_edit, vlx::ui::longest::text(15));
    vlx::ui::takes_up_to(kupac_edit, vlx::ui::longest::text(50));
    vlx::ui::takes_up_to(datum_edit, vlx::ui::longest::date());
    form->addRow(i18n::prevod(t.broj) + ":", broj_edit);
    form->addRow(i18n::prevod(t.kupac) + ":", kupac_edit);
    form->addRow(i18n::prevod(t.datum) + ":", datum_edit);
    layout->addWidget(new QLabel(i18n::prevod(t.stavke) + ":", group));

    // The table shows the lines `shown` picks; each table row maps back to
    // its line in the copy.
    std::vector<std::size_t> shown;
    // The headings follow the order of the cells from line_cells, and total_column goes to both,
    // so a change to the columns has to be made in both places.
    QStringList headings{i18n::prevod("sifra_proizvoda"), i18n::prevod("proizvod"), i18n::prevod("kolicina"),
                         i18n::prevod("jedinica"), i18n::prevod("cena")};
    if (options.total_column) headings << i18n::prevod("total");
    auto* table = new QTableWidget(0, static_cast<int>(headings.size()), group);
    table->setHorizontalHeaderLabels(headings);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (!options.row_numbers) table->verticalHeader()->hide();
    layout->addWidget(table);
    // Has to run after each change to `lines`: it recomputes `shown` together with the rows, and a
    // stale `shown` would make Delete hit the wrong line.
    const auto redraw = [&] {
        shown = options.shown ? options.shown(lines) : every_line(lines);
        table->setRowCount(0);
        for (const std::size_t at : shown) {
            const int r = table->rowCount();
            table->insertRow(r);
            const auto cells = line_cells(lines[at], options.total_column);
            for (std::size_t c = 0; c < cells.size(); ++c) {
                table->setItem(r, static_cast<int>(c), new QTableWidgetItem(q(cells[c])));
            }
        }
    };
    redraw();

    auto* entry = new QHBoxLayout();
    layout->addLayout(entry);
    auto* product = new QComboBox(group);
    product->setEditable(true);
    product->setMinimumContentsLength(options.product_width);
    for (const auto& name : product_choices) product->addItem(q(name));
    // Adding the first item makes a combo box select it; clearing the text leaves no product
    // preset that could be added by accident.
    product->setCurrentText(QString());
    auto* qty = new QLineEdit(group);
    auto* price = new QLineEdit(group);
    // The typing limit follows the caller's width when one is given, so 45 allows 45 characters,
    // while the default 0 falls back to 30.
    vlx::ui::takes_up_to(product, vlx::ui::longest::text(options.product_width > 0 ? options.product_width : 30));
    vlx::ui::takes_up_to(qty, vlx::ui::longest::number());
    vlx::ui::takes_up_to(price, vlx::ui::longest::number());
    auto* add = new QPushButton(i18n::prevod(t.dodaj), group);
    auto* remove = new QPushButton(i18n::prevod(t.obrisi), group);
    // Object names stay the same in every language, unlike the captions, so the widgets can be
    // found by them.
    broj_edit->setObjectName(QStringLiteral("broj"));
    kupac_edit->setObjectName(QStringLiteral("kupac"));
    datum_edit->setObjectName(QStringLiteral("datum"));
    table->setObjectName(QStringLiteral("stavke"));
    product->setObjectName(QStringLiteral("proizvod"));
    qty->setObjectName(QStringLiteral("kolicina"));
    price->setObjectName(QStringLiteral("cena"));
    add->setObjectName(QStringLiteral("dodaj"));
    remove->setObjectName(QStringLiteral("obrisi"));
    entry->addWidget(new QLabel(i18n::prevod(t.proizvod) + ":", group));
    entry->addWidget(product, 2);
    entry->addWidget(new QLabel(i18n::prevod(t.kolicina) + ":", group));
    entry->addWidget(qty);
    entry->addWidget(new QLabel(i18n::prevod(t.cena) + ":", group));
    entry->addWidget(price);
    entry->addWidget(add);
    entry->addWidget(remove);

    QObject::connect(add, &QPushButton::clicked, &dialog, [&] {
        const auto line = options.make_line(product->currentText().trimmed().toStdString(),
                                            qty->text().trimmed().toStdString(),
                                            price->text().trimmed().toStdString());
        // A refused line leaves the entry fields as typed, so the user can correct them; they are
        // cleared only after the line is added.
        if (!line.ok()) {
            dialogs.error(i18n::prevod("greska"), q(line.error().text()));
            return;
        }
        // The line goes to the end of the copy, but with a `shown` filter it appears in the table
        // only if the filter picks it.
        lines.push_back(*line);
        redraw();
        product->setCurrentText(QString());
        qty->clear();
        price->clear();
    });
    QObject::connect(remove, &QPushButton::clicked, &dialog, [&] {
        const auto selected = table->selectionModel()->selectedRows();
        // No selection becomes -1, so it gets the same warning as a row outside `shown`.
        const int r = selected.isEmpty() ? -1 : selected.front().row();
        if (r < 0 || r >= static_cast<int>(shown.size())) {
            dialogs.warning(i18n::prevod("upozorenje"), i18n::prevod("izaberite_stavku_za_brisanje"));
            return;
        }
        const std::size_t at = shown[static_cast<std::size_t>(r)];
        const std::string name = core::text_of(lines[at], df::PROIZVOD);
        if (!dialogs.ask_yes_no(i18n::prevod("potvrda"),
                                q(i18n::get_prevod_sa_parametrima("potvrda_brisanja_stavke", Json{{"proizvod", name}})))) {
            return;
        }
        // Only the line of the chosen row goes; other lines of the product stay.
        lines.erase(lines.begin() + static_cast<long>(at));
        redraw();
    });

    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(i18n::prevod(t.sacuvaj), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("sacuvaj"));
    buttons->addButton(i18n::prevod(t.odustani), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("odustani"));
    outer->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The header fields go back exactly as typed, untrimmed and unchecked, unlike the entry row.
    // The number may differ from the one the dialog was opened with, so a caller that needs the
    // old number has to keep it.
    return EditedDocument{kupac_edit->text().toStdString(), datum_edit->text().toStdString(),
                          broj_edit->text().toStdString(), lines};
}

}  // namespace vlx::documents
