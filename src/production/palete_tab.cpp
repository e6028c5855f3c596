// The pallets page over production/palete.h: its form, list, edit dialog,
// deletion and label, each change stored through core::commit.
#include "production/palete_tab.h"

#include <iostream>

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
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
#include "core/utils_storage.h"
#include "i18n/jezici.h"
#include "masterdata/product_refs.h"
#include "production/production_fields.h"
#include "production/ui/palete_model.h"
#include "stock/inventory_dialogs.h"
#include "ui/choices.h"
#include "ui/dialogs.h"
#include "ui/notebook.h"
#include "ui/shown_windows.h"

namespace vlx::production {
namespace {

// A path relative to the working directory, shared by label printing and otvori_pdf_folder, which
// must agree on it.
constexpr const char* PDF_FOLDER = "PDF_izvestaji";
// The sets the page shows: its list and the choices of its form.
const std::vector<core::DataSetId> SHOWN_SETS = {core::DataSetId::palete, core::DataSetId::kupci,
                                                 core::DataSetId::zalihe, core::DataSetId::gotovi_proizvodi,
                                                 core::DataSetId::cenovnik};

QString q(const std::string& s) { return QString::fromStdString(s); }
QString with_params(const char* key, const Json& params) {
    return q(i18n::get_prevod_sa_parametrima(key, params));
}
std::string today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

// "{QTY} {UNIT} ({cena}: {PRICE}) - 1 transakcija" for one lot or one record.
QString one_lot_text(double kolicina, const std::string& jedinica, double cena) {
    return with_params("dostupnost_jedna_transakcija", Json{{"kolicina", core::quantity_text(kolicina)},
                                                            {"jedinica", jedinica},
                                                            {"cena", i18n::format_valuta(cena)}});
}

// The unit of the stock entry under the first row's id ("kom" when absent).
std::string first_stock_unit(const Json& zalihe, const Json& rows) {
    if (!zalihe.is_object() || !rows.is_array() || rows.empty()) return "kom";
    const auto it = zalihe.find(core::text_of(rows[0], "id"));
    if (it == zalihe.end() || !it->is_object()) return "kom";
    return core::text_of(*it, "jedinica", "kom");
}

}  // namespace

// Label printing, the lot picker, the edit dialog and opening a folder are callables that get
// their defaults here. `dialogs_` is taken from `own_dialogs_`, so `own_dialogs_` must be declared
// first in the class: members are initialised in declaration order.
PaleteTab::PaleteTab(const vlx::ui::PageContext& context)
    : context_(context),
      own_dialogs_(std::make_unique<vlx::ui::WidgetDialogs>(context.root)),
      dialogs_(own_dialogs_.get()) {
    // Until another printer is assigned, printing fails with this error, which stampaj_paletu_pdf
    // shows to the user.
    print_label_ = [](const Json&, const Json&, const std::string&, std::string_view,
                      std::string_view) -> core::Result<std::string> {
        return core::fail("stampac_etiketa_nije_postavljen", "No label printer is installed.");
    };
    pick_lot_ = [](QWidget* parent, const PalletAvailability& a, const std::string& unit) {
        return stock::select_transaction_dialog(parent, a.sifra, a.naziv, a.rows, a.ukupna_kolicina,
                                                a.ukupna_vrednost, unit);
    };
    // Reads `dialogs_` when called, not now, so refusals go through whatever it points to at that
    // time.
    edit_ = [this](QWidget* parent, const Json& paleta, const CheckPalletEdit& check) {
        return edit_pallet_dialog(parent, paleta, check, *dialogs_);
    };
    open_folder_ = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

PaleteTab::~PaleteTab() = default;

QString PaleteTab::title() const { return i18n::prevod("palete"); }

// The steps hold `this`, so they must not outlive the page. refresh_palete already runs
// refresh_dropdowns; the second step then normally finds the choice sets unmoved and rebuilds
// nothing.
std::vector<vlx::ui::RefreshStep> PaleteTab::refresh_steps() {
    return {{"refresh_palete", [this] { refresh_palete(); }},
            {"refresh_dropdowns", [this] { refresh_dropdowns(); }}};
}

const Json& PaleteTab::palete() const {
    // Static, because the method returns a reference and a local array would be gone on return.
    // The other reference leads into the held sets, so a caller that reads again or commits must
    // first copy what it still needs, as izmeni_paletu does.
    static const Json empty = Json::array();
    // After a failed read, what was read last.
    const Json& held = context_.sets->last_good(core::DataSetId::palete);
    return held.is_array() ? held : empty;
}

// The form and the table must exist before the first fill, because refresh_palete writes to the
// widgets of both.
void PaleteTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = new QWidget();
    notebook->addTab(page_, title());
    auto* main = new QVBoxLayout(page_);
    main->setContentsMargins(10, 10, 10, 10);
    build_form(main);
    build_table(main);
    first_show_.fill(context_, notebook, page_, [this] { refresh_palete(); });
}

void PaleteTab::build_form(QVBoxLayout* main) {
    auto* group = new QGroupBox(i18n::prevod("kreiranje_i_stampanje_paletnih_etiketa"), page_);
    auto* grid = new QGridLayout(group);
    build_fields(group);
    place_fields(group, grid);
    build_buttons(group, grid);
    main->addWidget(group);
}

void PaleteTab::build_fields(QGroupBox* group) {
    broj_ = new QLineEdit(group);
    broj_->setReadOnly(true);
    subjekt_ = new QComboBox(group);
    subjekt_->setEditable(true);
    subjekt_->setMinimumContentsLength(40);
    proizvod_ = new QComboBox(group);
    proizvod_->setEditable(true);
    proizvod_->setMinimumContentsLength(50);
    sifra_ = new QLineEdit(group);
    kolicina_ = new QLineEdit(group);
    dostupnost_ = new QLabel(group);
    dostupnost_->setStyleSheet(QStringLiteral("color: blue;"));
    datum_ = new QLineEdit(q(today()), group);
    napomena_ = new QLineEdit(group);
    namespace longest = vlx::ui::longest;
    vlx::ui::takes_up_to(subjekt_, longest::text(40));
    vlx::ui::takes_up_to(proizvod_, longest::text(50));
    vlx::ui::takes_up_to(sifra_, longest::code());
    vlx::ui::takes_up_to(kolicina_, longest::number());
    vlx::ui::takes_up_to(datum_, longest::date());
    vlx::ui::takes_up_to(napomena_, longest::text(30));
    // `activated` comes from the user's choice and not from text set by code, so rebuilding the
    // lists or clearing the form does not open the lot picker.
    connect(proizvod_, &QComboBox::activated, this, [this] { prikazi_zalihe_products(); });
}

// The grid has seven columns, 0 to 6. The subject and the note start at column 3 and span three,
// so they end at column 5 like the quantity entry; the availability hint takes column 6. The
// button row in build_buttons spans the same seven.
void PaleteTab::place_fields(QGroupBox* group, QGridLayout* grid) {
    const auto caption = [&](const char* key) { return new QLabel(i18n::prevod(key) + ":", group); };
    grid->addWidget(caption("broj_palete"), 0, 0);
    grid->addWidget(broj_, 0, 1);
    grid->addWidget(caption("subjekt_kupac_dobavljac"), 0, 2);
    grid->addWidget(subjekt_, 0, 3, 1, 3);
    grid->addWidget(caption("proizvod_materijal"), 1, 0);
    grid->addWidget(proizvod_, 1, 1);
    grid->addWidget(caption("sifra_proizvoda"), 1, 2);
    grid->addWidget(sifra_, 1, 3);
    grid->addWidget(caption("kolicina"), 1, 4);
    grid->addWidget(kolicina_, 1, 5);
    grid->addWidget(dostupnost_, 1, 6);
    grid->addWidget(caption("datum"), 2, 0);
    grid->addWidget(datum_, 2, 1);
    grid->addWidget(caption("napomena"), 2, 2);
    grid->addWidget(napomena_, 2, 3, 1, 3);
}

void PaleteTab::build_buttons(QGroupBox* group, QGridLayout* grid) {
    auto* dugmad = new QHBoxLayout();
    auto* dodaj = new QPushButton(i18n::prevod("dodaj_paletu"), group);
    auto* izmeni = new QPushButton(i18n::prevod("izmeni_dugme"), group);
    auto* stampaj = new QPushButton(i18n::prevod("stampaj_etiketu"), group);
    auto* obrisi = new QPushButton(i18n::prevod("obrisi_paletu"), group);
    auto* osvezi = new QPushButton(i18n::prevod("osvezi_palete"), group);
    auto* podaci = new QPushButton(i18n::prevod("osvezi_podatke"), group);
    auto* folder = new QPushButton(i18n::prevod("otvori_pdf_folder"), group);
    for (auto* b : {dodaj, izmeni, stampaj, obrisi, osvezi, podaci, folder}) dugmad->addWidget(b);
    dugmad->addStretch();
    grid->addLayout(dugmad, 3, 0, 1, 7);
    connect(dodaj, &QPushButton::clicked, this, [this] { dodaj_paletu(); });
    connect(izmeni, &QPushButton::clicked, this, [this] { izmeni_paletu(); });
    connect(stampaj, &QPushButton::clicked, this, [this] { stampaj_paletu_pdf(); });
    connect(obrisi, &QPushButton::clicked, this, [this] { obrisi_paletu(); });
    // The buttons read again what changed in the store since the last read.
    connect(osvezi, &QPushButton::clicked, this, [this] {
        context_.fresh(SHOWN_SETS);
        refresh_palete();
    });
    connect(podaci, &QPushButton::clicked, this, [this] {
        context_.fresh(SHOWN_SETS);
        refresh_dropdowns();
    });
    connect(folder, &QPushButton::clicked, this, [this] { otvori_pdf_folder(); });
}

void PaleteTab::build_table(QVBoxLayout* main) {
    model_ = new PaleteModel(this);
    lista_ = new QTableView(page_);
    lista_->setModel(model_);
    // Whole rows, one at a time, because selected_broj looks only at the first selected row.
    // Editing in cells is off, which leaves the double click to open the edit dialog.
    lista_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista_->setSelectionMode(QAbstractItemView::SingleSelection);
    lista_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista_->verticalHeader()->hide();
    lista_->horizontalHeader()->setDefaultSectionSize(120);
    main->addWidget(lista_, 1);
    connect(lista_, &QTableView::doubleClicked, this, [this] { izmeni_paletu(); });
}

// Redraws from the sets as held; callers that want newer data call `context_.fresh` first. Testing
// `model_` also covers `broj_`, since the form is built before the table.
void PaleteTab::refresh_palete() {
    if (!model_ || first_show_.pending()) return;  // drawn when first shown
    refresh_dropdowns();
    const Json& list = palete();
    // A number already shown is kept, so a refresh does not change it under the user. With
    // PAL-0001 and PAL-0003 in the list, an empty field gets PAL-0002.
    if (broj_->text().trimmed().isEmpty()) broj_->setText(q(generisi_broj_palete(list)));
    model_->postavi(list);
    std::cout << "[REFRESH] Osveženo " << list.size() << " paleta" << std::endl;
}

void PaleteTab::refresh_dropdowns() {
    if (!subjekt_ || first_show_.pending()) return;
    // Built again only after one of the sets the lists come from was
    // replaced (the page's own refresh also runs this).
    if (!choice_sets_.moved(*context_.sets)) return;
    const core::LoadedSets& held = *context_.sets;
    QStringList subjects;
    for (const auto& s : subject_choices(held.get(core::DataSetId::kupci))) subjects << q(s);
    // The text is saved and put back around set_choices, so what the user typed or chose survives
    // the rebuild even when the new choices do not contain it. The product below is treated alike.
    const QString subjekt_text = subjekt_->currentText();
    ui::set_choices(subjekt_, subjects);
    subjekt_->setCurrentText(subjekt_text);
    QStringList products;
    for (const auto& p : product_entries(held.get(core::DataSetId::zalihe), held.get(core::DataSetId::gotovi_proizvodi),
                                         held.get(core::DataSetId::cenovnik)))
        products << q(p);
    const QString proizvod_text = proizvod_->currentText();
    ui::set_choices(proizvod_, products);
    proizvod_->setCurrentText(proizvod_text);
}

// Fills the code and the hint from the chosen product text. Finished goods and stock rows share
// the part after the switch, where a single row is described at once and any other count goes
// through the lot picker.
void PaleteTab::prikazi_zalihe_products() {
    const core::LoadedSets& held = *context_.sets;
    const PalletAvailability a = pallet_availability(
            proizvod_->currentText().toStdString(), held.get(core::DataSetId::gotovi_proizvodi),
            held.get(core::DataSetId::cenovnik), held.get(core::DataSetId::zalihe));
    using Kind = PalletAvailability::Kind;
    switch (a.kind) {
        case Kind::empty:
            dostupnost_->clear();
            return;
        case Kind::not_found:
            // The code of a product chosen earlier must not stay beside a text that matches
            // nothing.
            sifra_->clear();
            dostupnost_->setText(i18n::prevod("proizvod_materijal") + " " + i18n::prevod("nije_pronadjen"));
            return;
        case Kind::price_only:
            sifra_->setText(q(a.sifra));
            dostupnost_->setText(with_params("dostupnost_bez_zaliha",
                                             Json{{"jedinica", a.jedinica}, {"cena", i18n::format_valuta(a.cena)}}));
            return;
        case Kind::finished_goods:
        case Kind::stock_rows:
            break;
    }
    sifra_->setText(q(a.sifra));
    if (a.rows.size() == 1) {
        dostupnost_->setText(one_lot_text(a.ukupna_kolicina, a.jedinica,
                                          stock::average_price(a.ukupna_kolicina, a.ukupna_vrednost)));
        return;
    }
    // Stock rows take the unit of the stock entry named by the first row's id; finished goods
    // bring their own.
    show_lot_choice(a, a.kind == Kind::stock_rows ? first_stock_unit(context_.sets->get(core::DataSetId::zalihe), a.rows) : a.jedinica);
}

// The summary of all rows is set after the picker closes and stays when the user picks nothing. A
// picked lot replaces it with that lot's own quantity and price.
void PaleteTab::show_lot_choice(const PalletAvailability& a, const std::string& picker_unit) {
    // The hint only: the lot chosen is shown, never stored.
    const auto chosen = pick_lot_(page_, a, picker_unit);
    dostupnost_->setText(with_params(
            "dostupnost_transakcije",
            Json{{"kolicina", core::quantity_text(a.ukupna_kolicina)},
                 {"jedinica", picker_unit},
                 {"cena", i18n::format_valuta(stock::average_price(a.ukupna_kolicina, a.ukupna_vrednost))},
                 {"n", a.rows.size()}}));
    if (!chosen) return;
    for (const Json& row : a.rows) {
        if (row.value("id", Json()) != *chosen) continue;
        dostupnost_->setText(
                one_lot_text(core::number_field(row, fields::KOLICINA), a.jedinica, core::number_field(row, fields::CENA)));
        return;
    }
}

// Run right before each commit, so the change is worked out over the pallets as now stored and not
// as they were when the list was drawn.
void PaleteTab::read_pallets() { context_.fresh({core::DataSetId::palete}); }

// The common end of adding, editing and deleting. False tells the caller to stop before its
// success steps. The form is not emptied on a refusal, so the user can correct an entry and try
// again.
bool PaleteTab::stored(const core::Status& ran) {
    if (ran) return true;
    dialogs_->error(i18n::prevod("greska"), q(ran.error().text()));
    // The list shows what is stored, not the change that was refused.
    context_.fresh(SHOWN_SETS);
    refresh_palete();
    return false;
}

// The entries are read into `form` first, then the pallets are read again and the addition is
// committed; the form is emptied only once it is stored. `PalletForm` has no code field, so what
// stands in `sifra_` takes no part in the addition.
void PaleteTab::dodaj_paletu() {
    const PalletForm form{.broj_palete = broj_->text().toStdString(),
                          .subjekt = subjekt_->currentText().toStdString(),
                          .proizvod = proizvod_->currentText().toStdString(),
                          .kolicina = kolicina_->text().toStdString(),
                          .datum = datum_->text().toStdString(),
                          .napomena = napomena_->text().toStdString()};
    read_pallets();
    // The qualified name is needed because the method of the same name hides the namespace's
    // function inside the class.
    const auto added = core::commit(*context_.sets, production::dodaj_paletu, form);
    if (!stored(added.status)) return;
    const std::string broj = added.shown.broj;
    if (context_.refresh_all) context_.refresh_all();
    // Emptied before the refresh, since refresh_palete leaves a filled number alone and this one
    // is now taken.
    broj_->clear();
    refresh_palete();
    broj_->setText(q(generisi_broj_palete(palete())));
    subjekt_->setCurrentText(QString());
    proizvod_->setCurrentText(QString());
    sifra_->clear();
    kolicina_->clear();
    datum_->setText(q(today()));
    napomena_->clear();
    dostupnost_->clear();
    dialogs_->info(i18n::prevod("uspeh"), with_params("paleta_dodata", Json{{"broj", broj}}));
}

// selectedRows() gives the index in column 0, whose UserRole value is used as the pallet's number.
// With no selection the result is an empty string.
std::string PaleteTab::selected_broj() const {
    const auto rows = lista_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return {};
    return model_->data(rows.front(), Qt::UserRole).toString().toStdString();
}

// Returns the first match, which is also the one an edit changes when a number occurs twice. The
// pointer leads into the held list and must not be used after that list is replaced.
const Json* PaleteTab::find_pallet(const std::string& broj) const {
    for (const Json& p : palete()) {
        if (p.is_object() && core::text_of(p, "broj_palete") == broj) return &p;
    }
    return nullptr;
}

// Tests the selection itself and not the number, so a selected pallet with an empty number passes
// and only a missing selection warns.
std::optional<std::string> PaleteTab::chosen_broj(const QString& none_selected) {
    if (lista_->selectionModel()->selectedRows().isEmpty()) {
        dialogs_->warning(i18n::prevod("upozorenje"), none_selected);
        return std::nullopt;
    }
    return selected_broj();
}

// Null means no selection or no pallet of that number. Both have been reported by then, so callers
// just return.
const Json* PaleteTab::chosen_pallet(const QString& none_selected) {
    const auto broj = chosen_broj(none_selected);
    if (!broj) return nullptr;
    const Json* found = find_pallet(*broj);
    if (!found) dialogs_->error(i18n::prevod("greska"), i18n::prevod("paleta_nije_pronadjena"));
    return found;
}

// Deletes by number, without looking the pallet up first. If it is gone once the pallets are read
// again, the commit is refused and stored() shows why and redraws the list.
void PaleteTab::obrisi_paletu() {
    const auto chosen = chosen_broj(i18n::prevod("izaberite_paletu_za_brisanje"));
    if (!chosen) return;
    const std::string broj = *chosen;
    if (!dialogs_->ask_yes_no(i18n::prevod("potvrda"), with_params("potvrda_brisanja_palete", Json{{"broj", broj}}))) {
        return;
    }
    read_pallets();
    if (!stored(core::commit(*context_.sets, production::obrisi_paletu, PalletChoice{.broj = broj}).status)) return;
    refresh_palete();
    dialogs_->info(i18n::prevod("uspeh"), with_params("paleta_obrisana", Json{{"broj", broj}}));
}

// The rules run twice: in `check` while the dialog is open, so the user can correct an entry, and
// in the commit over the pallets read after it closed, since they may have changed meanwhile.
void PaleteTab::izmeni_paletu() {
    const Json* found = chosen_pallet(i18n::prevod("izaberite_paletu_za_izmenu"));
    if (!found) return;
    const std::string broj = core::text_of(*found, "broj_palete");
    // A copy, because `found` points into the held list, which read_pallets may replace.
    const Json paleta = *found;
    const CheckPalletEdit check = [&](const PalletEdit& edit) -> std::optional<core::Failure> {
        // A trial run over a list of just this pallet; its outcome is dropped, so nothing is
        // stored. A quantity of "abc" gives `kolicina_mora_biti_broj` and "-5" gives
        // `kolicina_mora_biti_pozitivna`, and the dialog stays open.
        const auto tried = production::izmeni_paletu_over(broj, edit, Json::array({paleta}));
        if (tried.ok()) return std::nullopt;
        return tried.error();
    };
    const auto edited = edit_(page_, paleta, check);
    if (!edited) return;
    read_pallets();
    // The pallet is looked up by the number it had before the dialog, because the edit may carry a
    // new one: PAL-0002 renamed to PAL-0007 is still found as PAL-0002.
    const auto saved = core::commit(*context_.sets, production::izmeni_paletu,
                                    PalletEditForm{.stari_broj = broj, .izmena = *edited});
    if (!stored(saved.status)) return;
    refresh_palete();
    if (context_.refresh_all) context_.refresh_all();
    dialogs_->info(i18n::prevod("uspeh"), with_params("paleta_izmenjena", Json{{"broj", saved.shown.broj}}));
}

// Prints the pallet as the page holds it, without a new read or a commit. The printer answers with
// the file's path or a failure, and a failure goes to the console as well as to the user.
void PaleteTab::stampaj_paletu_pdf() {
    const Json* paleta = chosen_pallet(i18n::prevod("izaberite_paletu_za_stampanje"));
    if (!paleta) return;
    const std::string broj = core::text_of(*paleta, "broj_palete");
    const std::string stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")).toStdString();
    const auto printed = print_label_(*paleta, context_.sets->get(core::DataSetId::podaci_firme), PDF_FOLDER,
                                      i18n::get_trenutna_valuta(), stamp);
    if (!printed.ok()) {
        std::cout << "Error creating PDF: " << printed.error().text() << std::endl;
        dialogs_->error(i18n::prevod("greska"),
                        with_params("greska_pri_kreiranju_pdf", Json{{"e", printed.error().text()}}));
        return;
    }
    // A relative path is resolved against the working directory, so the message can name the full
    // location.
    const QString absolute = QFileInfo(q(*printed)).absoluteFilePath();
    dialogs_->info(i18n::prevod("etiketa_kreirana"),
                   with_params("etiketa_kreirana_poruka",
                               Json{{"broj", broj}, {"fajl", *printed}, {"putanja", absolute.toStdString()}}));
}

// The folder is looked for under the working directory and not created here, so the user gets a
// warning while it does not exist. Success is reported only when the opener returns true.
void PaleteTab::otvori_pdf_folder() {
    if (!QDir(QDir::current().absoluteFilePath(QString::fromLatin1(PDF_FOLDER))).exists()) {
        dialogs_->warning(i18n::prevod("upozorenje"), with_params("folder_ne_postoji", Json{{"folder", PDF_FOLDER}}));
        return;
    }
    // Qt opens a folder but cannot select an entry in it, so the working
    // directory opens, where the report folder stands.
    if (!open_folder_(QDir::currentPath())) {
        dialogs_->warning(i18n::prevod("upozorenje"), i18n::prevod("nemate_dozvolu_za_otvaranje_foldera"));
        return;
    }
    dialogs_->info(i18n::prevod("uspeh"), with_params("folder_otvoren", Json{{"folder", PDF_FOLDER}}));
}

}  // namespace vlx::production
