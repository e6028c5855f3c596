#include "documents/otpremnice_dialog.h"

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
#include "documents/vlx_pdf.h"
#include "i18n/jezici.h"
#include "ui/dialogs.h"

namespace vlx::documents {
namespace {

QString tr_key(const char* key) { return QString::fromStdString(i18n::get_prevod(key)); }
QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

std::vector<std::string> edit_product_choices(const Json& gotovi_proizvodi, const Json& cenovnik) {
    std::vector<std::string> out;
    for (const Json& rec : gotovi_proizvodi) {
        const std::string naziv = core::text_of(rec, "naziv");
        if (rec.is_object() && !naziv.empty()) out.push_back(naziv);
    }
    for (const Json& item : cenovnik) {
        if (!item.is_object()) continue;
        const std::string tip = core::text_of(item, "tip_proizvoda", "Materijal");
        if (tip == "Materijal" || tip == "Gotov proizvod" || tip == "Usluga") out.push_back(core::text_of(item, "naziv"));
    }
    return out;
}

std::optional<NoteForm> edit_note_dialog(QWidget* parent, const Json& note, const Json& gotovi_proizvodi,
                                         const Json& cenovnik, vlx::ui::Dialogs& dialogs) {
    const std::string broj = core::text_of(note, "broj");
    QDialog dialog(parent);
    dialog.setModal(true);
    dialog.resize(800, 700);
    dialog.setWindowTitle(tr_key("edit_delivery_note") + ": " + q(broj));
    auto* outer = new QVBoxLayout(&dialog);
    auto* group = new QGroupBox(tr_key("edit_delivery_note"), &dialog);
    outer->addWidget(group);
    auto* layout = new QVBoxLayout(group);
    auto* form = new QFormLayout();
    layout->addLayout(form);
    auto* broj_edit = new QLineEdit(q(broj), group);
    auto* kupac_edit = new QLineEdit(q(core::text_of(note, "kupac")), group);
    auto* datum_edit = new QLineEdit(q(core::text_of(note, "datum")), group);
    form->addRow(tr_key("broj_otpremnice") + ":", broj_edit);
    form->addRow(tr_key("kupac") + ":", kupac_edit);
    form->addRow(tr_key("datum") + ":", datum_edit);
    layout->addWidget(new QLabel(tr_key("stavke_otpremnice") + ":", group));

    Json lines = read_stavke(note);
    auto* table = new QTableWidget(0, 5, group);
    table->setHorizontalHeaderLabels({tr_key("sifra_proizvoda"), tr_key("proizvod"), tr_key("kolicina"),
                                      tr_key("jedinica"), tr_key("cena")});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(table);
    const auto redraw = [&] {
        table->setRowCount(0);
        for (const Json& l : lines) {
            const int r = table->rowCount();
            table->insertRow(r);
            const QStringList cells{q(core::text_of(l, "sifra_proizvoda")), q(core::text_of(l, "proizvod")),
                                    q(core::format_two_decimals(core::number_field(l, "kolicina"))),
                                    q(core::text_of(l, "jedinica")),
                                    q(core::format_two_decimals(core::number_field(l, "cena")))};
            for (int c = 0; c < cells.size(); ++c) table->setItem(r, c, new QTableWidgetItem(cells[c]));
        }
    };
    redraw();

    auto* entry = new QHBoxLayout();
    layout->addLayout(entry);
    auto* product = new QComboBox(group);
    product->setEditable(true);
    for (const auto& name : edit_product_choices(gotovi_proizvodi, cenovnik)) product->addItem(q(name));
    product->setCurrentText(QString());
    auto* qty = new QLineEdit(group);
    auto* price = new QLineEdit(group);
    auto* add = new QPushButton(tr_key("dodaj_stavku"), group);
    auto* remove = new QPushButton(tr_key("obrisi_stavku"), group);
    broj_edit->setObjectName(QStringLiteral("broj"));
    kupac_edit->setObjectName(QStringLiteral("kupac"));
    datum_edit->setObjectName(QStringLiteral("datum"));
    table->setObjectName(QStringLiteral("stavke"));
    product->setObjectName(QStringLiteral("proizvod"));
    qty->setObjectName(QStringLiteral("kolicina"));
    price->setObjectName(QStringLiteral("cena"));
    add->setObjectName(QStringLiteral("dodaj"));
    remove->setObjectName(QStringLiteral("obrisi"));
    entry->addWidget(new QLabel(tr_key("proizvod") + ":", group));
    entry->addWidget(product, 2);
    entry->addWidget(new QLabel(tr_key("kolicina") + ":", group));
    entry->addWidget(qty);
    entry->addWidget(new QLabel(tr_key("cena") + ":", group));
    entry->addWidget(price);
    entry->addWidget(add);
    entry->addWidget(remove);

    QObject::connect(add, &QPushButton::clicked, &dialog, [&] {
        const std::string name = product->currentText().trimmed().toStdString();
        const std::string qt = qty->text().trimmed().toStdString();
        const std::string pt = price->text().trimmed().toStdString();
        if (name.empty() || qt.empty() || pt.empty()) {
            dialogs.error(tr_key("greska"), tr_key("popunite_sva_polja_za_stavku"));
            return;
        }
        const auto qv = core::parse_decimal(qt);
        const auto pv = core::parse_decimal(pt);
        if (!qv || !pv || *qv <= 0.0 || *pv < 0.0) {
            dialogs.error(tr_key("greska"), tr_key("kolicina_i_cena_moraju_biti_pozitivni_brojevi"));
            return;
        }
        std::string sifra;
        std::string jedinica = "kom";
        for (const Json& rec : gotovi_proizvodi) {
            if (rec.is_object() && core::text_of(rec, "naziv") == name) {
                sifra = core::text_of(rec, "sifra_proizvoda");
                jedinica = core::text_of(rec, "jedinica", "kom");
                break;
            }
        }
        lines.push_back(Json{{"proizvod", name}, {"sifra_proizvoda", sifra}, {"kolicina", *qv},
                             {"jedinica", jedinica}, {"cena", *pv}});
        redraw();
        product->setCurrentText(QString());
        qty->clear();
        price->clear();
    });
    QObject::connect(remove, &QPushButton::clicked, &dialog, [&] {
        const int r = table->currentRow();
        if (r < 0 || r >= static_cast<int>(lines.size())) {
            dialogs.warning(tr_key("upozorenje"), tr_key("izaberite_stavku_za_brisanje"));
            return;
        }
        const std::string name = core::text_of(lines[static_cast<std::size_t>(r)], "proizvod");
        if (!dialogs.ask_yes_no(tr_key("potvrda"),
                                q(i18n::get_prevod_sa_parametrima("potvrda_brisanja_stavke", Json{{"proizvod", name}})))) {
            return;
        }
        lines.erase(lines.begin() + r);
        redraw();
    });

    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(tr_key("sacuvaj"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("sacuvaj"));
    buttons->addButton(tr_key("odustani"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("odustani"));
    outer->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return NoteForm{kupac_edit->text().toStdString(), datum_edit->text().toStdString(),
                    broj_edit->text().toStdString(), lines};
}

}  // namespace vlx::documents
