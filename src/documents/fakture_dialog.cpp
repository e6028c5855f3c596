#include "documents/fakture_dialog.h"

#include <iostream>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/numbers.h"
#include "documents/otpremnice.h"
#include "documents/otpremnice_dialog.h"
#include "i18n/jezici.h"
#include "ui/dialogs.h"

namespace vlx::documents {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// A line value as a number: empty or absent counts 0, other text nothing.
std::optional<double> line_number(const Json& line, std::string_view key) {
    const auto it = line.find(key);
    if (it == line.end() || it->is_null()) return 0.0;
    if (it->is_string() && blank(it->get<std::string>())) return 0.0;
    return core::number_of(*it);
}

}  // namespace

std::vector<std::size_t> readable_lines(const Json& lines) {
    std::vector<std::size_t> out;
    if (!lines.is_array()) return out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Json& line = lines[i];
        if (!line.is_object()) continue;
        if (line_number(line, "kolicina") && line_number(line, "cena")) {
            out.push_back(i);
        } else {
            std::cout << "[WARNING] Invalid stavka values in edit window: " << line.dump()
                      << ", error: not a number" << std::endl;
        }
    }
    return out;
}

core::Result<Json> invoice_dialog_line(const std::string& proizvod, const std::string& kolicina,
                                       const std::string& cena, const Json& gotovi_proizvodi) {
    if (blank(proizvod) || blank(kolicina) || blank(cena)) {
        return core::Failure{"molimo_popunite_sva_polja", Json::object(), "Please fill all fields"};
    }
    const auto qv = core::parse_decimal(kolicina);
    const auto pv = core::parse_decimal(cena);
    if (!qv || !pv || *qv <= 0.0 || *pv <= 0.0) {
        return core::Failure{"kolicina_i_cena_moraju_biti_pozitivni_brojevi", Json::object(),
                             "Quantity and price must be positive numbers"};
    }
    std::string sifra;
    std::string jedinica = "kom";
    if (gotovi_proizvodi.is_array()) {
        for (const Json& rec : gotovi_proizvodi) {
            if (rec.is_object() && core::text_of(rec, "naziv") == proizvod) {
                sifra = core::text_of(rec, "sifra_proizvoda");
                jedinica = core::text_of(rec, "jedinica", "kom");
                break;
            }
        }
    }
    return Json{{"sifra_proizvoda", sifra}, {"proizvod", proizvod}, {"kolicina", *qv}, {"jedinica", jedinica},
                {"cena", *pv}};
}

std::optional<InvoiceForm> edit_invoice_dialog(QWidget* parent, const Json& faktura, const Json& gotovi_proizvodi,
                                               const Json& cenovnik, vlx::ui::Dialogs& dialogs) {
    const std::string broj = core::text_of(faktura, "broj");
    QDialog dialog(parent);
    dialog.setModal(true);
    dialog.resize(800, 700);
    dialog.setWindowTitle(i18n::prevod("edit_invoice") + ": " + q(broj));
    auto* outer = new QVBoxLayout(&dialog);
    auto* group = new QGroupBox(i18n::prevod("edit_invoice"), &dialog);
    outer->addWidget(group);
    auto* layout = new QVBoxLayout(group);
    auto* form = new QFormLayout();
    layout->addLayout(form);
    auto* broj_edit = new QLineEdit(q(broj), group);
    auto* kupac_edit = new QLineEdit(q(core::text_of(faktura, "kupac")), group);
    auto* datum_edit = new QLineEdit(q(core::text_of(faktura, "datum")), group);
    form->addRow(i18n::prevod("invoice_number") + ":", broj_edit);
    form->addRow(i18n::prevod("customer") + ":", kupac_edit);
    form->addRow(i18n::prevod("date") + ":", datum_edit);
    layout->addWidget(new QLabel(i18n::prevod("invoice_items") + ":", group));

    // The copy the dialog edits; the table shows its readable lines, and
    // `shown` maps each table row back to its line.
    Json lines = read_stavke(faktura);
    std::vector<std::size_t> shown;
    auto* table = new QTableWidget(0, 6, group);
    table->setHorizontalHeaderLabels({i18n::prevod("sifra_proizvoda"), i18n::prevod("proizvod"),
                                      i18n::prevod("kolicina"), i18n::prevod("jedinica"), i18n::prevod("cena"),
                                      i18n::prevod("total")});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    layout->addWidget(table);
    const auto redraw = [&] {
        shown = readable_lines(lines);
        table->setRowCount(0);
        for (const std::size_t at : shown) {
            const Json& l = lines[at];
            const double kolicina = *line_number(l, "kolicina");
            const double cena = *line_number(l, "cena");
            const int r = table->rowCount();
            table->insertRow(r);
            const QStringList cells{q(core::text_of(l, "sifra_proizvoda")), q(core::text_of(l, "proizvod")),
                                    q(core::format_two_decimals(kolicina)), q(core::text_of(l, "jedinica")),
                                    q(core::format_two_decimals(cena)),
                                    q(core::format_two_decimals(kolicina * cena))};
            for (int c = 0; c < cells.size(); ++c) table->setItem(r, c, new QTableWidgetItem(cells[c]));
        }
    };
    redraw();

    auto* entry = new QHBoxLayout();
    layout->addLayout(entry);
    auto* product = new QComboBox(group);
    product->setEditable(true);
    product->setMinimumContentsLength(20);
    for (const auto& name : edit_product_choices(gotovi_proizvodi, cenovnik)) product->addItem(q(name));
    product->setCurrentText(QString());
    auto* qty = new QLineEdit(group);
    auto* price = new QLineEdit(group);
    auto* add = new QPushButton(i18n::prevod("add_item"), group);
    auto* remove = new QPushButton(i18n::prevod("delete_item"), group);
    broj_edit->setObjectName(QStringLiteral("broj"));
    kupac_edit->setObjectName(QStringLiteral("kupac"));
    datum_edit->setObjectName(QStringLiteral("datum"));
    table->setObjectName(QStringLiteral("stavke"));
    product->setObjectName(QStringLiteral("proizvod"));
    qty->setObjectName(QStringLiteral("kolicina"));
    price->setObjectName(QStringLiteral("cena"));
    add->setObjectName(QStringLiteral("dodaj"));
    remove->setObjectName(QStringLiteral("obrisi"));
    entry->addWidget(new QLabel(i18n::prevod("product") + ":", group));
    entry->addWidget(product, 2);
    entry->addWidget(new QLabel(i18n::prevod("quantity") + ":", group));
    entry->addWidget(qty);
    entry->addWidget(new QLabel(i18n::prevod("price") + ":", group));
    entry->addWidget(price);
    entry->addWidget(add);
    entry->addWidget(remove);

    QObject::connect(add, &QPushButton::clicked, &dialog, [&] {
        const auto line = invoice_dialog_line(product->currentText().trimmed().toStdString(),
                                              qty->text().trimmed().toStdString(),
                                              price->text().trimmed().toStdString(), gotovi_proizvodi);
        if (!line.ok()) {
            dialogs.error(i18n::prevod("greska"), q(line.error().text()));
            return;
        }
        lines.push_back(*line);
        redraw();
        product->setCurrentText(QString());
        qty->clear();
        price->clear();
    });
    QObject::connect(remove, &QPushButton::clicked, &dialog, [&] {
        const auto selected = table->selectionModel()->selectedRows();
        const int r = selected.isEmpty() ? -1 : selected.front().row();
        if (r < 0 || r >= static_cast<int>(shown.size())) {
            dialogs.warning(i18n::prevod("upozorenje"), i18n::prevod("izaberite_stavku_za_brisanje"));
            return;
        }
        const std::size_t at = shown[static_cast<std::size_t>(r)];
        const std::string name = core::text_of(lines[at], "proizvod");
        if (!dialogs.ask_yes_no(i18n::prevod("potvrda"),
                                q(i18n::get_prevod_sa_parametrima("potvrda_brisanja_stavke", Json{{"proizvod", name}})))) {
            return;
        }
        // Only the line of the chosen row goes; other lines of the product stay.
        lines.erase(lines.begin() + static_cast<long>(at));
        redraw();
    });

    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(i18n::prevod("save"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("sacuvaj"));
    buttons->addButton(i18n::prevod("cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("odustani"));
    outer->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return InvoiceForm{kupac_edit->text().toStdString(), datum_edit->text().toStdString(),
                       broj_edit->text().toStdString(), lines};
}

}  // namespace vlx::documents
