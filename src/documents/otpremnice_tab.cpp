#include "documents/otpremnice_tab.h"

#include <iostream>

#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include "core/loaded_sets.h"
#include "core/numbers.h"
#include "documents/document_lines.h"
#include "documents/otpremnice_dialog.h"
#include "documents/vlx_pdf.h"
#include "i18n/jezici.h"
#include "stock/inventory_dialogs.h"
#include "stock/stock_fields.h"
#include "ui/dialogs.h"
#include "ui/notebook.h"
#include "ui/busy_cursor.h"
#include "ui/first_show.h"

namespace vlx::documents {
namespace {

namespace sf = stock::fields;

constexpr const char* PDF_FOLDER = "PDF_izvestaji";
constexpr int STATUS_MS = 3000;
constexpr int CREATED_STATUS_MS = 5000;

QString tr_key(const char* key) { return QString::fromStdString(i18n::get_prevod(key)); }
QString tr_params(const char* key, const Json& params) {
    return QString::fromStdString(i18n::get_prevod_sa_parametrima(key, params));
}
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }
std::string now() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

}  // namespace

OtpremniceTab::OtpremniceTab(const vlx::ui::PageContext& context)
    : context_(context),
      own_dialogs_(std::make_unique<vlx::ui::WidgetDialogs>(context.root)),
      dialogs_(own_dialogs_.get()) {
    edit_ = [this](QWidget* parent, const Json& note) {
        return edit_note_dialog(parent, note, gotovi_.get(), cenovnik_.get(), *dialogs_);
    };
    pick_lot_ = [](QWidget* parent, const Availability& a) {
        return stock::select_transaction_dialog(parent, a.sifra, a.naziv, a.rows, a.ukupna_kolicina, a.ukupna_cena,
                                                a.jedinica);
    };
    open_folder_ = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

OtpremniceTab::~OtpremniceTab() = default;

QString OtpremniceTab::title() const { return tr_key("otpremnice"); }

std::vector<vlx::ui::RefreshStep> OtpremniceTab::refresh_steps() {
    return {{"refresh_otpremnice", [this] { refresh_otpremnice(); }},
            {"refresh_kupci_proizvodi", [this] { refresh_kupci_proizvodi(); }}};
}

const Json& OtpremniceTab::otpremnice_data() const { return context_.sets->get(core::DataSetId::otpremnice); }

void OtpremniceTab::create_tab(vlx::ui::Notebook* notebook) {
    notebook_ = notebook;
    page_ = new QWidget();
    notebook->addTab(page_, title());
    auto* main = new QVBoxLayout(page_);
    main->setContentsMargins(10, 10, 10, 10);

    auto* kreiranje = new QGroupBox(tr_key("kreiranje_otpremnice"), page_);
    auto* kr = new QHBoxLayout(kreiranje);
    kr->setContentsMargins(10, 10, 10, 10);
    kupac_ = new QComboBox(kreiranje);
    kupac_->setEditable(true);
    kupac_->setMinimumContentsLength(45);
    datum_ = new QLineEdit(q(today()), kreiranje);
    broj_ = new QLineEdit(kreiranje);
    broj_->setReadOnly(true);
    kr->addWidget(new QLabel(tr_key("kupac") + ":", kreiranje));
    kr->addWidget(kupac_, 3);
    kr->addWidget(new QLabel(tr_key("datum") + ":", kreiranje));
    kr->addWidget(datum_, 1);
    kr->addWidget(new QLabel(tr_key("broj_otpremnice") + ":", kreiranje));
    kr->addWidget(broj_, 1);
    main->addWidget(kreiranje);

    auto* stavke_group = new QGroupBox(tr_key("stavke_otpremnice"), page_);
    auto* sg = new QVBoxLayout(stavke_group);
    sg->setContentsMargins(10, 10, 10, 10);
    lines_.build(stavke_group, sg, LineEntryOptions{30, false});
    status_.build(stavke_group)->setStyleSheet(QStringLiteral("color: blue;"));
    lines_.row()->addWidget(status_.label(), 2);
    main->addWidget(stavke_group);

    auto* dugmad = new QHBoxLayout();
    auto* kreiraj = new QPushButton(tr_key("kreiraj_otpremnicu"), page_);
    auto* izmeni = new QPushButton(tr_key("izmeni_dugme"), page_);
    auto* obrisi = new QPushButton(tr_key("obrisi_otpremnicu"), page_);
    auto* osvezi = new QPushButton(tr_key("osvezi"), page_);
    auto* stampaj = new QPushButton(tr_key("stampaj_otpremnicu"), page_);
    auto* folder = new QPushButton(tr_key("otvori_pdf_folder"), page_);
    for (auto* b : {kreiraj, izmeni, obrisi, osvezi, stampaj, folder}) dugmad->addWidget(b);
    dugmad->addStretch();
    main->addLayout(dugmad);

    lista_model_ = new JsonRowsModel(
            {tr_key("broj"), tr_key("kupac"), tr_key("datum"), tr_key("total_stavki")},
            [](const Json& n) {
                return QStringList{q(core::text_of(n, "broj")), q(core::text_of(n, "kupac")),
                                   q(core::text_of(n, "datum")), QString::number(read_stavke(n).size())};
            },
            QStringLiteral("broj"), this);
    lista_ = new QTableView(page_);
    lista_->setModel(lista_model_);
    lista_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista_->setSelectionMode(QAbstractItemView::SingleSelection);
    lista_->verticalHeader()->hide();
    main->addWidget(lista_, 1);

    connect(lines_.proizvod(), &QComboBox::activated, this, [this] { prikazi_zalihe_products(); });
    connect(lines_.dodaj(), &QPushButton::clicked, this, [this] { dodaj_stavku_otpremnice(); });
    connect(lines_.obrisi(), &QPushButton::clicked, this, [this] { obrisi_stavku(); });
    connect(lines_.osvezi(), &QPushButton::clicked, this, [this] { refresh_otpremnica_stavke(); });
    connect(kreiraj, &QPushButton::clicked, this, [this] { kreiraj_otpremnicu(); });
    connect(izmeni, &QPushButton::clicked, this, [this] { izmeni_otpremnicu(); });
    connect(obrisi, &QPushButton::clicked, this, [this] { obrisi_otpremnicu(); });
    connect(osvezi, &QPushButton::clicked, this, [this] { refresh_otpremnice(); });
    connect(stampaj, &QPushButton::clicked, this, [this] { stampaj_otpremnicu(); });
    connect(folder, &QPushButton::clicked, this, [this] { otvori_pdf_folder(); });
    connect(lista_, &QTableView::doubleClicked, this, [this] { izmeni_otpremnicu(); });

    // Out of view, the list waits for the page to be shown (the reaction
    // below draws it then).
    first_show_.fill(context_, notebook, page_, [this] { refresh_otpremnica_stavke(); });
    refresh_otpremnice();

    notebook->add_page_shown_reaction(page_, [this] {
        std::cout << "[REFRESH] Otpremnice tab activated, refreshing dropdowns" << std::endl;
        refresh_otpremnice();
    });
}

void OtpremniceTab::refresh_otpremnice() {
    if (!lista_model_ || first_show_.pending()) return;
    // Another workstation or a restore may have changed the sets since: what
    // moved is read again, nothing else.
    context_.sets->load_changed({core::DataSetId::otpremnice, core::DataSetId::gotovi_proizvodi,
                                 core::DataSetId::zalihe, core::DataSetId::cenovnik, core::DataSetId::kupci});
    lista_model_->postavi_held(*context_.sets, core::DataSetId::otpremnice);
    refresh_kupci_proizvodi();
    if (broj_->text().trimmed().isEmpty()) broj_->setText(q(note_numbers_.next_of_held(*context_.sets)));
}

void OtpremniceTab::refresh_kupci_proizvodi() {
    // The owner is current after refresh_all and the page-shown reload; the
    // choices are built again only after one of their sets was replaced.
    const core::LoadedSets& sets = *context_.sets;
    const bool prices = cenovnik_.take(sets), goods = gotovi_.take(sets), customers = kupci_.take(sets);
    zalihe_.take(sets);
    if (!kupac_) return;
    if (customers || !choices_filled_) fill_customer_choices(kupac_, kupci_.get());
    if (prices || goods || !choices_filled_)
        lines_.set_product_choices(cenovnik_.get(), gotovi_.get(), prices || !choices_filled_, &sets);
    choices_filled_ = true;
    // Nothing to choose from: said while the user looks at the page, not
    // over another page that a refresh of all pages happens to run under.
    if (!notebook_ || !notebook_->is_selected(page_)) return;
    if (kupac_->count() == 0) {
        std::cout << "UPOZORENJE: Nema customers u JSON fajlu!" << std::endl;
        dialogs_->warning(tr_key("upozorenje"), tr_key("nema_customers_u_sistemu") + "!\n" +
                                                    tr_key("molimo_dodajte_kupce_u_tab_kupci") + ".");
    }
    if (lines_.proizvod()->count() == 0) {
        std::cout << "UPOZORENJE: Nema gotovih products u bazi podataka!" << std::endl;
        dialogs_->warning(tr_key("upozorenje"), tr_key("nema_gotovih_products_u_bazi_podataka") + "!\n" +
                                                    tr_key("molimo_dodajte_proizvode_u_tab_gotovi_proizvodi") + ".");
    }
}

void OtpremniceTab::prikazi_zalihe_products() {
    QLabel* status = status_.label();
    const Availability a =
            availability_of(lines_.proizvod()->currentText().toStdString(), gotovi_.get(), cenovnik_.get(), zalihe_.get());
    if (a.kind == Availability::Kind::empty) {
        status->clear();
        return;
    }
    lines_.sifra()->setText(q(a.sifra));
    if (a.kind == Availability::Kind::not_found) {
        status->setText(tr_key("proizvod_materijal") + " " + tr_key("nije_pronadjen"));
        return;
    }
    const QString cena = tr_key("cena");
    const auto line = [&](double kolicina, double price, const QString& ending) {
        return q(core::format_float(kolicina)) + " " + q(a.jedinica) + " (" + cena + ": " +
               q(i18n::format_valuta(price)) + ")" + ending;
    };
    const double average = a.ukupna_kolicina > 0.0 ? a.ukupna_cena / a.ukupna_kolicina : 0.0;
    if (a.kind == Availability::Kind::material_ledger) {
        status->setText(line(a.ukupna_kolicina, a.ukupna_cena, QStringLiteral(" - %1 serija(e)").arg(a.serije)));
        return;
    }
    if (a.kind == Availability::Kind::stock_rows && a.ukupna_kolicina <= 0.0) {
        status->setText(q(core::format_float(0.0)) + " " + q(a.jedinica) + " (" + cena + ": " +
                         q(i18n::format_valuta(a.cena)) + ")");
        return;
    }
    if (a.rows.size() == 1) {
        status->setText(line(a.ukupna_kolicina, average,
                              a.kind == Availability::Kind::finished_goods ? QStringLiteral(" - 1 transakcija")
                                                                            : QStringLiteral(" - 1 transakcija(e)")));
        return;
    }
    // Several rows: the lot choice informs the label; the drawing does not
    // depend on it.
    status->setText(line(a.ukupna_kolicina, average, QStringLiteral(" - %1 transakcija(e)").arg(a.rows.size())));
    const auto chosen = pick_lot_(page_, a);
    if (!chosen) return;
    for (const Json& row : a.rows) {
        if (row["id"] == *chosen) {
            status->setText(line(core::number_field(row, sf::KOLICINA), core::number_field(row, sf::CENA),
                                  QStringLiteral(" - 1 transakcija")));
            return;
        }
    }
}

void OtpremniceTab::dodaj_stavku_otpremnice() {
    const std::string text = lines_.proizvod()->currentText().trimmed().toStdString();
    const std::string qt = lines_.kolicina()->text().trimmed().toStdString();
    const std::string jed = lines_.jedinica()->text().trimmed().toStdString();
    const std::string pt = lines_.cena()->text().trimmed().toStdString();
    if (text.empty() || qt.empty() || jed.empty() || pt.empty()) {
        dialogs_->error(tr_key("greska"), tr_key("popunite_sva_polja_za_stavku"));
        return;
    }
    const auto kol = core::parse_decimal(qt);
    const auto cena = core::parse_decimal(pt);
    if (!kol || !cena) {
        dialogs_->error(tr_key("greska"), tr_key("kolicina_i_cena_moraju_biti_brojevi"));
        return;
    }
    if (*kol <= 0.0) {
        dialogs_->error(tr_key("greska"), tr_key("kolicina_i_cena_moraju_biti_pozitivni_brojevi"));
        return;
    }
    if (const auto refused = too_large_line_number(*kol, *cena)) {
        dialogs_->error(tr_key("greska"), q(refused->text()));
        return;
    }
    // What is available is never told from a set that did not read.
    if (context_.sets)
        for (const auto id : {core::DataSetId::gotovi_proizvodi, core::DataSetId::zalihe})
            if (!context_.sets->read_ok(id)) {
                dialogs_->error(tr_key("greska"), q(core::set_not_read(id).text()));
                return;
            }
    auto [naziv, sifra] = _parse_selected(text);
    if (sifra.empty()) {
        for (const Json& rec : gotovi_.get()) {
            if (core::text_of(rec, "naziv") == naziv) {
                sifra = core::text_of(rec, sf::SIFRA_PROIZVODA, core::text_of(rec, "sifra"));
                break;
            }
        }
    }
    lines_.sifra()->setText(q(sifra));
    const double dostupno = dostupna_kolicina(gotovi_.get(), zalihe_.get(), sifra);
    if (*kol > dostupno + core::QUANTITY_TOLERANCE) {
        dialogs_->error(tr_key("greska"), q(line_exceeds_stock(naziv, dostupno, *kol).text()));
        return;
    }
    lines_.add(Json{{"proizvod", naziv}, {"sifra_proizvoda", sifra}, {"kolicina", *kol}, {"jedinica", jed},
                    {"cena", *cena}});
    show_status(tr_params("stavka_dodana", Json{{"proizvod", naziv}, {"ostatak", format_quantity(dostupno - *kol)}}),
                STATUS_MS);
}

void OtpremniceTab::refresh_otpremnica_stavke() { lines_.redraw(); }

void OtpremniceTab::obrisi_stavku() { lines_.remove_selected(*dialogs_); }

void OtpremniceTab::kreiraj_otpremnicu() {
    const NoteForm form{kupac_->currentText().toStdString(), datum_->text().toStdString(),
                        broj_->text().toStdString(), lines_.lines()};
    const std::string sada = now();
    NoteChange done;
    const auto ran = run_note(
            *context_.sets, [&](const HeldNoteSets& sets) { return documents::kreiraj_otpremnicu(form, sets, sada); },
            &done);
    if (!ran.ok()) {
        dialogs_->error(tr_key("greska"), q(ran.error().text()));
        if (ran.error().key == "otpremnica_broj_postoji") {
            // Another workstation took the number: the list as held now and
            // its next free number, for the next try.
            lista_model_->postavi_held(*context_.sets, core::DataSetId::otpremnice);
            broj_->setText(q(note_numbers_.next_of_held(*context_.sets)));
        }
        return;
    }
    lines_.clear();
    kupac_->setCurrentText(QString());
    datum_->setText(q(today()));
    broj_->clear();
    refresh_otpremnice();
    show_status(tr_params("otpremnica_kreirana_status", Json{{"broj", done.broj}}), CREATED_STATUS_MS);
}

std::string OtpremniceTab::selected_broj() const {
    const auto rows = lista_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return {};
    return lista_model_->data(rows.front(), Qt::UserRole).toString().toStdString();
}

void OtpremniceTab::obrisi_otpremnicu() {
    if (lista_->selectionModel()->selectedRows().isEmpty()) {
        dialogs_->warning(tr_key("upozorenje"), tr_key("izaberite_otpremnicu_za_brisanje"));
        return;
    }
    const std::string broj = selected_broj();
    const std::string danas = today();
    const NoteOperation deletion = [&](const HeldNoteSets& sets) {
        return documents::obrisi_otpremnicu(broj, sets, danas);
    };
    if (auto checked = deletion(held_note_sets(*context_.sets)); !checked.ok()) {
        dialogs_->error(tr_key("greska"), q(checked.error().text()));
        return;
    }
    if (!dialogs_->ask_yes_no(tr_key("potvrda"), tr_params("potvrda_brisanja_otpremnice", Json{{"broj", broj}}))) {
        return;
    }
    if (const auto ran = run_note(*context_.sets, deletion); !ran.ok()) {
        dialogs_->error(tr_key("greska"), q(ran.error().text()));
        refresh_otpremnice();
        return;
    }
    refresh_otpremnice();
    if (context_.refresh_all) context_.refresh_all();
    dialogs_->info(tr_key("info"), tr_params("otpremnica_obrisana", Json{{"broj", broj}}));
}

void OtpremniceTab::izmeni_otpremnicu() {
    if (lista_->selectionModel()->selectedRows().isEmpty()) {
        dialogs_->warning(tr_key("upozorenje"), tr_key("izaberite_otpremnicu_za_izmenu"));
        return;
    }
    const std::string broj = selected_broj();
    const Json& notes = otpremnice_data();
    const Json* note = nullptr;
    for (const Json& n : notes) {
        if (core::text_of(n, "broj") == broj) {
            note = &n;
            break;
        }
    }
    if (!note) {
        dialogs_->error(tr_key("greska"), tr_key("otpremnica_nije_pronadjena"));
        return;
    }
    Json shown = *note;
    while (true) {
        const auto edited = edit_(page_, shown);
        if (!edited) return;
        const std::string danas = today();
        NoteChange done;
        const auto ran = run_note(
                *context_.sets,
                [&](const HeldNoteSets& sets) { return documents::izmeni_otpremnicu(broj, *edited, sets, danas); }, &done);
        if (!ran.ok()) {
            dialogs_->error(tr_key("greska"), q(ran.error().text()));
            const std::string& key = ran.error().key;
            if (key == core::NOT_SAVED_KEY || key == core::KEPT_MOVING_KEY || key == "otpremnica_nije_pronadjena") {
                // Nothing the dialog could mend: the note is gone or the store refused.
                refresh_otpremnice();
                return;
            }
            // The dialog opens again with what the user typed.
            shown["broj"] = edited->broj;
            shown["kupac"] = edited->kupac;
            shown["datum"] = edited->datum;
            shown["stavke"] = edited->stavke;
            continue;
        }
        refresh_otpremnice();
        if (context_.refresh_all) context_.refresh_all();
        dialogs_->info(tr_key("uspeh"), tr_params("otpremnica_izmenjena", Json{{"broj", done.broj}}));
        return;
    }
}

void OtpremniceTab::stampaj_otpremnicu() {
    if (lista_->selectionModel()->selectedRows().isEmpty()) {
        dialogs_->warning(tr_key("upozorenje"), tr_key("izaberite_otpremnicu_za_stampanje"));
        return;
    }
    const std::string broj = selected_broj();
    for (const Json& n : otpremnice_data()) {
        if (core::text_of(n, "broj") != broj) continue;
        const std::string stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")).toStdString();
        const auto printed = vlx::ui::while_busy([&] { return print_note_pdf(n, context_.sets->get(core::DataSetId::podaci_firme), PDF_FOLDER, i18n::get_trenutna_valuta(), stamp); });
        if (!printed.ok()) {
            std::cout << "Error kreiranju PDF-a: " << printed.error().text() << std::endl;
            dialogs_->error(tr_key("greska"), tr_params("greska_pri_kreiranju_pdf", Json{{"e", printed.error().text()}}));
            return;
        }
        const QString absolute = QFileInfo(q(*printed)).absoluteFilePath();
        dialogs_->info(tr_key("otpremnica_kreirana"),
                       tr_params("pdf_otpremnica_kreirana",
                                 Json{{"broj", broj}, {"fajl", *printed}, {"putanja", absolute.toStdString()}}));
        return;
    }
    dialogs_->error(tr_key("greska"), tr_key("otpremnica_nije_pronadjena"));
}

void OtpremniceTab::otvori_pdf_folder() {
    const QString folder = QDir::current().absoluteFilePath(QString::fromLatin1(PDF_FOLDER));
    if (!QDir(folder).exists()) {
        dialogs_->warning(tr_key("upozorenje"), tr_params("folder_ne_postoji", Json{{"folder", PDF_FOLDER}}));
        return;
    }
    if (!open_folder_(folder)) {
        std::cout << "Error otvaranju foldera: " << folder.toStdString() << std::endl;
        dialogs_->error(tr_key("greska"), tr_params("greska_pri_otvaranju_foldera", Json{{"e", folder.toStdString()}}));
        return;
    }
    dialogs_->info(tr_key("uspeh"), tr_params("folder_otvoren", Json{{"folder", PDF_FOLDER}}));
}

void OtpremniceTab::show_status(const QString& text, int clear_after_ms) {
    status_.show(text, clear_after_ms);
}

}  // namespace vlx::documents
