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
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/loaded_sets.h"
#include "core/numbers.h"
#include "core/utils_storage.h"
#include "documents/otpremnice_dialog.h"
#include "documents/vlx_pdf.h"
#include "i18n/jezici.h"
#include "masterdata/product_refs.h"
#include "stock/inventory_dialogs.h"
#include "ui/choices.h"
#include "ui/dialogs.h"
#include "ui/notebook.h"

namespace vlx::documents {
namespace {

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

JsonRowsModel::JsonRowsModel(QStringList headings, Cells cells, QString key_field, QObject* parent)
    : QAbstractTableModel(parent), headings_(std::move(headings)), cells_(std::move(cells)),
      key_field_(std::move(key_field)) {}

void JsonRowsModel::postavi(const Json& rows) {
    beginResetModel();
    rows_.clear();
    keys_.clear();
    if (rows.is_array()) {
        for (const Json& row : rows) {
            rows_.push_back(cells_(row));
            keys_.push_back(q(core::text_of(row, key_field_.toStdString())));
        }
    }
    endResetModel();
}

int JsonRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}
int JsonRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : headings_.size(); }

QVariant JsonRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    if (role == Qt::DisplayRole) return rows_[row].value(index.column());
    if (role == Qt::UserRole) return keys_[row];
    return {};
}

QVariant JsonRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headings_.size()) {
        return headings_[section];
    }
    return {};
}

OtpremniceTab::OtpremniceTab(const vlx::ui::PageContext& context)
    : context_(context),
      own_dialogs_(std::make_unique<vlx::ui::WidgetDialogs>(context.root)),
      dialogs_(own_dialogs_.get()) {
    edit_ = [this](QWidget* parent, const Json& note) {
        return edit_note_dialog(parent, note, gotovi_, cenovnik_, *dialogs_);
    };
    pick_lot_ = [](QWidget* parent, const Availability& a) {
        return stock::select_transaction_dialog(parent, a.sifra, a.naziv, a.rows, a.ukupna_kolicina, a.ukupna_cena,
                                                a.jedinica);
    };
    open_folder_ = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    save_ = [this](core::DataSetId id, Json& data) { return context_.sets->save(id, data); };
}

OtpremniceTab::~OtpremniceTab() = default;

QString OtpremniceTab::title() const { return tr_key("otpremnice"); }

std::vector<vlx::ui::RefreshStep> OtpremniceTab::refresh_steps() {
    return {{"refresh_otpremnice", [this] { refresh_otpremnice(); }},
            {"refresh_kupci_proizvodi", [this] { refresh_kupci_proizvodi(); }}};
}

const Json& OtpremniceTab::otpremnice_data() const { return context_.sets->get(core::DataSetId::otpremnice); }

void OtpremniceTab::create_tab(vlx::ui::Notebook* notebook) {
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
    auto* unos = new QHBoxLayout();
    sg->addLayout(unos);
    proizvod_ = new QComboBox(stavke_group);
    proizvod_->setEditable(true);
    proizvod_->setMinimumContentsLength(30);
    sifra_ = new QLineEdit(stavke_group);
    kolicina_ = new QLineEdit(stavke_group);
    jedinica_ = new QLineEdit(stavke_group);
    cena_ = new QLineEdit(stavke_group);
    auto* dodaj = new QPushButton(tr_key("dodaj_stavku"), stavke_group);
    status_ = new QLabel(stavke_group);
    status_->setStyleSheet(QStringLiteral("color: blue;"));
    unos->addWidget(new QLabel(tr_key("proizvod") + ":", stavke_group));
    unos->addWidget(proizvod_, 3);
    unos->addWidget(new QLabel(tr_key("sifra_proizvoda") + ":", stavke_group));
    unos->addWidget(sifra_, 1);
    unos->addWidget(new QLabel(tr_key("kolicina") + ":", stavke_group));
    unos->addWidget(kolicina_, 1);
    unos->addWidget(new QLabel(tr_key("jedinica") + ":", stavke_group));
    unos->addWidget(jedinica_, 1);
    unos->addWidget(new QLabel(tr_key("cena") + ":", stavke_group));
    unos->addWidget(cena_, 1);
    unos->addWidget(dodaj);
    unos->addWidget(status_, 2);

    stavke_model_ = new JsonRowsModel(
            {tr_key("sifra_proizvoda"), tr_key("proizvod"), tr_key("kolicina"), tr_key("jedinica"), tr_key("cena")},
            [](const Json& l) {
                return QStringList{q(core::text_of(l, "sifra_proizvoda")), q(core::text_of(l, "proizvod")),
                                   q(core::format_two_decimals(core::number_field(l, "kolicina"))),
                                   q(core::text_of(l, "jedinica")),
                                   q(core::format_two_decimals(core::number_field(l, "cena")))};
            },
            QStringLiteral("sifra_proizvoda"), this);
    stavke_view_ = new QTableView(stavke_group);
    stavke_view_->setModel(stavke_model_);
    stavke_view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    stavke_view_->setSelectionMode(QAbstractItemView::SingleSelection);
    stavke_view_->verticalHeader()->hide();
    stavke_view_->setMaximumHeight(160);
    sg->addWidget(stavke_view_);
    auto* stavke_dugmad = new QHBoxLayout();
    auto* obrisi_st = new QPushButton(tr_key("obrisi_stavku"), stavke_group);
    auto* osvezi_st = new QPushButton(tr_key("osvezi_stavke"), stavke_group);
    stavke_dugmad->addWidget(obrisi_st);
    stavke_dugmad->addWidget(osvezi_st);
    stavke_dugmad->addStretch();
    sg->addLayout(stavke_dugmad);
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

    status_timer_ = new QTimer(this);
    status_timer_->setSingleShot(true);
    connect(status_timer_, &QTimer::timeout, status_, &QLabel::clear);

    connect(proizvod_, &QComboBox::activated, this, [this] { prikazi_zalihe_products(); });
    connect(dodaj, &QPushButton::clicked, this, [this] { dodaj_stavku_otpremnice(); });
    connect(obrisi_st, &QPushButton::clicked, this, [this] { obrisi_stavku(); });
    connect(osvezi_st, &QPushButton::clicked, this, [this] { refresh_otpremnica_stavke(); });
    connect(kreiraj, &QPushButton::clicked, this, [this] { kreiraj_otpremnicu(); });
    connect(izmeni, &QPushButton::clicked, this, [this] { izmeni_otpremnicu(); });
    connect(obrisi, &QPushButton::clicked, this, [this] { obrisi_otpremnicu(); });
    connect(osvezi, &QPushButton::clicked, this, [this] { refresh_otpremnice(); });
    connect(stampaj, &QPushButton::clicked, this, [this] { stampaj_otpremnicu(); });
    connect(folder, &QPushButton::clicked, this, [this] { otvori_pdf_folder(); });
    connect(lista_, &QTableView::doubleClicked, this, [this] { izmeni_otpremnicu(); });

    refresh_otpremnice();
    refresh_otpremnica_stavke();

    notebook->add_page_shown_reaction(page_, [this] {
        std::cout << "[REFRESH] Otpremnice tab activated, refreshing dropdowns" << std::endl;
        // Another workstation or a restore may have changed the list since.
        context_.sets->reload_changed();
        refresh_otpremnice();
    });
}

void OtpremniceTab::refresh_otpremnice() {
    if (!lista_model_) return;
    lista_model_->postavi(otpremnice_data());
    refresh_kupci_proizvodi();
    if (broj_->text().trimmed().isEmpty()) broj_->setText(q(generisi_broj_otpremnice(otpremnice_data())));
}

void OtpremniceTab::refresh_kupci_proizvodi() {
    // The owner is current after refresh_all and the page-shown reload; a
    // copy is taken only of a set that changed since, and a set whose read
    // failed keeps the copy held, so nothing is written over it.
    core::LoadedSets& sets = *context_.sets;
    bool changed = false;
    const auto take = [&](core::DataSetId id, Json& into, std::uint64_t& seen) {
        if (sets.version(id) == seen || !sets.read_ok(id)) return;
        into = sets.get(id);
        seen = sets.version(id);
        changed = true;
    };
    take(core::DataSetId::cenovnik, cenovnik_, seen_cenovnik_);
    take(core::DataSetId::gotovi_proizvodi, gotovi_, seen_gotovi_);
    take(core::DataSetId::zalihe, zalihe_, seen_zalihe_);
    take(core::DataSetId::kupci, kupci_, seen_kupci_);
    if (!kupac_ || (!changed && choices_filled_)) return;
    choices_filled_ = true;
    const QString kupac_text = kupac_->currentText();
    kupac_->clear();
    for (const Json& k : kupci_) {
        const std::string naziv = core::text_of(k, "naziv");
        if (!naziv.empty()) kupac_->addItem(q(naziv));
    }
    kupac_->setCurrentText(kupac_text);
    const QString proizvod_text = proizvod_->currentText();
    QStringList items;
    for (const auto& v : masterdata::build_product_values(cenovnik_, gotovi_)) items << q(v);
    ui::set_choices(proizvod_, items);
    proizvod_->setCurrentText(proizvod_text);
}

void OtpremniceTab::prikazi_zalihe_products() {
    const Availability a = availability_of(proizvod_->currentText().toStdString(), gotovi_, cenovnik_, zalihe_);
    if (a.kind == Availability::Kind::empty) {
        status_->clear();
        return;
    }
    sifra_->setText(q(a.sifra));
    if (a.kind == Availability::Kind::not_found) {
        status_->setText(tr_key("proizvod_nije_pronadjen"));
        return;
    }
    const QString cena = tr_key("cena");
    const auto line = [&](double kolicina, double price, const QString& ending) {
        return q(core::format_float(kolicina)) + " " + q(a.jedinica) + " (" + cena + ": " +
               q(i18n::format_valuta(price)) + ")" + ending;
    };
    const double average = a.ukupna_kolicina > 0.0 ? a.ukupna_cena / a.ukupna_kolicina : 0.0;
    if (a.kind == Availability::Kind::material_ledger) {
        status_->setText(line(a.ukupna_kolicina, a.ukupna_cena, QStringLiteral(" - %1 serija(e)").arg(a.serije)));
        return;
    }
    if (a.kind == Availability::Kind::stock_rows && a.ukupna_kolicina <= 0.0) {
        status_->setText(q(core::format_float(0.0)) + " " + q(a.jedinica) + " (" + cena + ": " +
                         q(i18n::format_valuta(a.cena)) + ")");
        return;
    }
    if (a.rows.size() == 1) {
        status_->setText(line(a.ukupna_kolicina, average,
                              a.kind == Availability::Kind::finished_goods ? QStringLiteral(" - 1 transakcija")
                                                                            : QStringLiteral(" - 1 transakcija(e)")));
        return;
    }
    // Several rows: the lot choice informs the label; the drawing does not
    // depend on it.
    status_->setText(line(a.ukupna_kolicina, average, QStringLiteral(" - %1 transakcija(e)").arg(a.rows.size())));
    const auto chosen = pick_lot_(page_, a);
    if (!chosen) return;
    for (const Json& row : a.rows) {
        if (row["id"] == *chosen) {
            status_->setText(line(core::number_field(row, "kolicina"), core::number_field(row, "cena"),
                                  QStringLiteral(" - 1 transakcija")));
            return;
        }
    }
}

void OtpremniceTab::dodaj_stavku_otpremnice() {
    const std::string text = proizvod_->currentText().trimmed().toStdString();
    const std::string qt = kolicina_->text().trimmed().toStdString();
    const std::string jed = jedinica_->text().trimmed().toStdString();
    const std::string pt = cena_->text().trimmed().toStdString();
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
    auto [naziv, sifra] = _parse_selected(text);
    if (sifra.empty()) {
        for (const Json& rec : gotovi_) {
            if (core::text_of(rec, "naziv") == naziv) {
                sifra = core::text_of(rec, "sifra_proizvoda", core::text_of(rec, "sifra"));
                break;
            }
        }
    }
    sifra_->setText(q(sifra));
    const double dostupno = dostupna_kolicina(gotovi_, zalihe_, sifra);
    if (*kol > dostupno + core::QUANTITY_TOLERANCE) {
        dialogs_->error(tr_key("greska"),
                        tr_params("nema_dovoljno_zaliha_za_proizvod",
                                  Json{{"proizvod", naziv},
                                       {"trenutno", format_quantity(dostupno)},
                                       {"potrebno", format_quantity(*kol)}}));
        return;
    }
    stavke_.push_back(Json{{"proizvod", naziv}, {"sifra_proizvoda", sifra}, {"kolicina", *kol}, {"jedinica", jed},
                           {"cena", *cena}});
    refresh_otpremnica_stavke();
    proizvod_->setCurrentText(QString());
    for (auto* e : {sifra_, kolicina_, jedinica_, cena_}) e->clear();
    show_status(tr_params("stavka_dodana", Json{{"proizvod", naziv}, {"ostatak", format_quantity(dostupno - *kol)}}),
                STATUS_MS);
}

void OtpremniceTab::refresh_otpremnica_stavke() {
    if (stavke_model_) stavke_model_->postavi(stavke_);
}

void OtpremniceTab::obrisi_stavku() {
    const auto rows = stavke_view_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        dialogs_->warning(tr_key("upozorenje"), tr_key("izaberite_stavku_za_brisanje"));
        return;
    }
    const int r = rows.front().row();
    if (r >= 0 && r < static_cast<int>(stavke_.size())) stavke_.erase(stavke_.begin() + r);
    refresh_otpremnica_stavke();
}

NoteSets OtpremniceTab::current_sets() const { return NoteSets{gotovi_, zalihe_, otpremnice_data()}; }

void OtpremniceTab::take(const NoteSets& sets) {
    gotovi_ = sets.gotovi_proizvodi;
    zalihe_ = sets.zalihe;
}

void OtpremniceTab::kreiraj_otpremnicu() {
    const NoteForm form{kupac_->currentText().toStdString(), datum_->text().toStdString(),
                        broj_->text().toStdString(), stavke_};
    const NoteSets before = current_sets();
    auto change = documents::kreiraj_otpremnicu(form, before, now());
    if (!change.ok()) {
        dialogs_->error(tr_key("greska"), q(change.error().text()));
        return;
    }
    if (auto stored = store(before, *change, save_); !stored.ok()) {
        dialogs_->error(tr_key("greska"), q(stored.error().text()));
        return;
    }
    take(change->sets);
    stavke_ = Json::array();
    refresh_otpremnica_stavke();
    kupac_->setCurrentText(QString());
    datum_->setText(q(today()));
    broj_->clear();
    refresh_otpremnice();
    show_status(tr_params("otpremnica_kreirana_status", Json{{"broj", change->broj}}), CREATED_STATUS_MS);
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
    const NoteSets before = current_sets();
    auto change = documents::obrisi_otpremnicu(broj, before, today());
    if (!change.ok()) {
        dialogs_->error(tr_key("greska"), q(change.error().text()));
        return;
    }
    if (!dialogs_->ask_yes_no(tr_key("potvrda"), tr_params("potvrda_brisanja_otpremnice", Json{{"broj", broj}}))) {
        return;
    }
    if (auto stored = store(before, *change, save_); !stored.ok()) {
        dialogs_->error(tr_key("greska"), q(stored.error().text()));
        return;
    }
    take(change->sets);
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
        const NoteSets before = current_sets();
        auto change = documents::izmeni_otpremnicu(broj, *edited, before, today());
        if (!change.ok()) {
            dialogs_->error(tr_key("greska"), q(change.error().text()));
            // The dialog opens again with what the user typed.
            shown["broj"] = edited->broj;
            shown["kupac"] = edited->kupac;
            shown["datum"] = edited->datum;
            shown["stavke"] = edited->stavke;
            continue;
        }
        if (auto stored = store(before, *change, save_); !stored.ok()) {
            dialogs_->error(tr_key("greska"), q(stored.error().text()));
            return;
        }
        take(change->sets);
        refresh_otpremnice();
        if (context_.refresh_all) context_.refresh_all();
        dialogs_->info(tr_key("uspeh"), tr_params("otpremnica_izmenjena", Json{{"broj", change->broj}}));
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
        const auto printed = print_note_pdf(n, PDF_FOLDER, i18n::get_trenutna_valuta(), stamp);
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
    status_->setText(text);
    status_timer_->start(clear_after_ms);
}

}  // namespace vlx::documents
