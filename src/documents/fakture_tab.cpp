#include "documents/fakture_tab.h"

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
#include "documents/fakture_dialog.h"
#include "i18n/jezici.h"
#include "ui/dialogs.h"
#include "ui/first_show.h"
#include "ui/notebook.h"
#include "ui/busy_cursor.h"

namespace vlx::documents {
namespace {

constexpr const char* PDF_FOLDER = "PDF_izvestaji";
constexpr int STATUS_MS = 3000;
constexpr int PDF_STATUS_MS = 5000;
const QString GREEN = QStringLiteral("green");
const QString RED = QStringLiteral("red");
const QString ORANGE = QStringLiteral("orange");

QString tr_key(const char* key) { return QString::fromStdString(i18n::get_prevod(key)); }
QString tr_params(const char* key, const Json& params) {
    return QString::fromStdString(i18n::get_prevod_sa_parametrima(key, params));
}
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

QString two(double x) { return q(core::format_two_decimals(x)); }

}  // namespace

FaktureTab::FaktureTab(const vlx::ui::PageContext& context)
    : context_(context),
      own_dialogs_(std::make_unique<vlx::ui::WidgetDialogs>(context.root)),
      dialogs_(own_dialogs_.get()) {
    edit_ = [this](QWidget* parent, const Json& faktura) {
        return edit_invoice_dialog(parent, faktura, gotovi_.get(), cenovnik_.get(), *dialogs_);
    };
    open_folder_ = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

FaktureTab::~FaktureTab() = default;

QString FaktureTab::title() const { return tr_key("fakture"); }

std::vector<vlx::ui::RefreshStep> FaktureTab::refresh_steps() {
    return {{"refresh_fakture", [this] { refresh_fakture(); }},
            {"refresh_kupci_proizvodi", [this] { refresh_kupci_proizvodi(); }}};
}

void FaktureTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = new QWidget();
    notebook->addTab(page_, title());
    auto* main = new QVBoxLayout(page_);
    main->setContentsMargins(10, 10, 10, 10);

    auto* kreiranje = new QGroupBox(tr_key("kreiranje_profakture"), page_);
    auto* kr = new QHBoxLayout(kreiranje);
    kupac_ = new QComboBox(kreiranje);
    kupac_->setEditable(true);
    kupac_->setMinimumContentsLength(45);
    datum_ = new QLineEdit(q(today()), kreiranje);
    broj_ = new QLineEdit(kreiranje);
    broj_->setReadOnly(true);
    search_ = new QLineEdit(kreiranje);
    kr->addWidget(new QLabel(tr_key("kupac") + ":", kreiranje));
    kr->addWidget(kupac_, 3);
    kr->addWidget(new QLabel(tr_key("datum") + ":", kreiranje));
    kr->addWidget(datum_, 1);
    kr->addWidget(new QLabel(tr_key("broj_profakture") + ":", kreiranje));
    kr->addWidget(broj_, 1);
    kr->addWidget(new QLabel(tr_key("search") + ":", kreiranje));
    kr->addWidget(search_, 1);
    main->addWidget(kreiranje);

    auto* stavke_group = new QGroupBox(tr_key("stavke_profakture"), page_);
    auto* sg = new QVBoxLayout(stavke_group);
    lines_.build(stavke_group, sg, LineEntryOptions{45, true});
    main->addWidget(stavke_group);

    auto* dugmad = new QHBoxLayout();
    auto* kreiraj = new QPushButton(tr_key("kreiraj_profakturu"), page_);
    auto* izmeni = new QPushButton(tr_key("izmeni_dugme"), page_);
    auto* obrisi = new QPushButton(tr_key("obrisi_fakturu"), page_);
    auto* osvezi = new QPushButton(tr_key("osvezi"), page_);
    auto* stampaj = new QPushButton(tr_key("stampaj_profakturu"), page_);
    auto* folder = new QPushButton(tr_key("otvori_pdf_folder"), page_);
    for (auto* b : {kreiraj, izmeni, obrisi, osvezi, stampaj, folder}) dugmad->addWidget(b);
    dugmad->addStretch();
    main->addLayout(dugmad);

    lista_model_ = new JsonRowsModel(
            {tr_key("broj"), tr_key("kupac"), tr_key("datum"), tr_key("total_stavki"), tr_key("ukupna_vrednost")},
            [](const Json& r) {
                return QStringList{q(core::text_of(r, "broj")), q(core::text_of(r, "kupac")),
                                   q(core::text_of(r, "datum")), q(core::text_of(r, "broj_stavki")),
                                   two(core::number_field(r, "ukupno"))};
            },
            QStringLiteral("broj"), this);
    lista_ = new QTableView(page_);
    lista_->setModel(lista_model_);
    lista_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista_->setSelectionMode(QAbstractItemView::SingleSelection);
    lista_->verticalHeader()->hide();
    main->addWidget(lista_, 1);
    main->addWidget(status_.build(page_));

    connect(lines_.proizvod(), &QComboBox::activated, this, [this] { on_product_selected(); });
    connect(search_, &QLineEdit::textChanged, this,
            [this](const QString& text) { refresh_fakture(text.trimmed().toLower().toStdString()); });
    connect(lines_.dodaj(), &QPushButton::clicked, this, [this] { dodaj_stavku_fakture(); });
    connect(lines_.obrisi(), &QPushButton::clicked, this, [this] { obrisi_stavku_fakture(); });
    connect(lines_.osvezi(), &QPushButton::clicked, this, [this] { refresh_faktura_stavke(); });
    connect(kreiraj, &QPushButton::clicked, this, [this] { kreiraj_fakturu(); });
    connect(izmeni, &QPushButton::clicked, this, [this] { izmeni_fakturu(); });
    connect(lista_, &QTableView::doubleClicked, this, [this] { izmeni_fakturu(); });
    connect(obrisi, &QPushButton::clicked, this, [this] { obrisi_fakturu(); });
    connect(osvezi, &QPushButton::clicked, this, [this] { refresh_fakture(); });
    connect(stampaj, &QPushButton::clicked, this, [this] { stampaj_fakturu(); });
    connect(folder, &QPushButton::clicked, this, [this] { otvori_pdf_folder(); });

    // Built out of view, the list draws when the page is shown, as every time.
    if (!ui::FirstShow::waits(context_, notebook, page_)) refresh_fakture();
    refresh_faktura_stavke();

    notebook->add_page_shown_reaction(page_, [this] {
        // Another workstation or a restore may have changed the list since.
        context_.sets->reload_changed();
        refresh_fakture();
    });
}

const Json& FaktureTab::fakture_data() const {
    static const Json empty = Json::array();
    return fakture_.get().is_array() ? fakture_.get() : empty;
}

void FaktureTab::refresh_fakture(const std::string& search_term) {
    // The loaded sets are current after refresh_all and the page-shown
    // reload; a list whose read failed keeps the one drawn last.
    fakture_.take(*context_.sets);
    if (!lista_model_) return;
    Json rows = Json::array();
    for (const auto& r : invoice_rows(fakture_data(), search_term)) {
        rows.push_back(Json{{"broj", r.broj}, {"kupac", r.kupac}, {"datum", r.datum},
                            {"broj_stavki", r.broj_stavki}, {"ukupno", r.ukupno}});
    }
    lista_model_->postavi(rows);
    refresh_kupci_proizvodi();
    if (broj_->text().trimmed().isEmpty()) broj_->setText(q(generisi_broj_fakture(fakture_data())));
}

void FaktureTab::refresh_kupci_proizvodi() {
    // The choices are built again only after one of their sets was replaced.
    const core::LoadedSets& sets = *context_.sets;
    const bool prices = cenovnik_.take(sets), goods = gotovi_.take(sets), customers = kupci_.take(sets);
    if (!kupac_) return;
    if (customers || !choices_filled_) fill_customer_choices(kupac_, kupci_.get());
    if (prices || goods || !choices_filled_)
        lines_.set_product_choices(cenovnik_.get(), gotovi_.get(), prices || !choices_filled_, &sets);
    choices_filled_ = true;
}

void FaktureTab::on_product_selected() {
    const auto fill = invoice_product_fill(lines_.proizvod()->currentText().toStdString(), cenovnik_.get(), gotovi_.get());
    if (!fill) return;
    lines_.sifra()->setText(q(fill->sifra));
    lines_.cena()->setText(q(core::format_float(fill->cena)));
    lines_.jedinica()->setText(q(fill->jedinica));
}

void FaktureTab::dodaj_stavku_fakture() {
    auto line = sastavi_stavku(LineInput{lines_.proizvod()->currentText().toStdString(),
                                         lines_.sifra()->text().toStdString(), lines_.kolicina()->text().toStdString(),
                                         lines_.jedinica()->text().toStdString(), lines_.cena()->text().toStdString()},
                               gotovi_.get(), cenovnik_.get());
    if (!line.ok()) {
        dialogs_->error(tr_key("greska"), q(line.error().text()));
        return;
    }
    lines_.add(std::move(*line));
}

void FaktureTab::refresh_faktura_stavke() { lines_.redraw(); }

void FaktureTab::obrisi_stavku_fakture() { lines_.remove_selected(*dialogs_); }

bool FaktureTab::stored(const core::Status& ran) {
    if (ran.ok()) return true;
    dialogs_->error(tr_key("greska"), q(ran.error().text()));
    // The list shows what is stored, not the change that was refused; a
    // number another workstation took gives way to the next free one.
    if (ran.error().key == "profaktura_broj_postoji") broj_->clear();
    context_.sets->reload_changed();
    refresh_fakture();
    return false;
}

void FaktureTab::kreiraj_fakturu() {
    const InvoiceForm form{kupac_->currentText().toStdString(), datum_->text().toStdString(),
                           broj_->text().toStdString(), lines_.lines()};
    core::LoadedSets& sets = *context_.sets;
    sets.load_changed({core::DataSetId::fakture});
    InvoiceChange done;
    if (!stored(run_invoice(sets, [&](const Json& fakture) { return documents::kreiraj_fakturu(form, fakture); },
                            &done)))
        return;
    lines_.clear();
    kupac_->setCurrentText(QString());
    datum_->setText(q(today()));
    broj_->clear();
    refresh_fakture();
    show_status(tr_params("profaktura_kreirana_status", Json{{"broj", done.broj}}), GREEN, STATUS_MS);
}

std::string FaktureTab::selected_broj() const {
    const auto rows = lista_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return {};
    return lista_model_->data(rows.front(), Qt::UserRole).toString().toStdString();
}

void FaktureTab::obrisi_fakturu() {
    if (lista_->selectionModel()->selectedRows().isEmpty()) {
        dialogs_->warning(tr_key("upozorenje"), tr_key("izaberite_profakturu_za_brisanje"));
        return;
    }
    const std::string broj = selected_broj();
    core::LoadedSets& sets = *context_.sets;
    sets.load_changed({core::DataSetId::fakture});
    if (!stored(run_invoice(sets, [&](const Json& fakture) { return documents::obrisi_fakturu(broj, fakture); })))
        return;
    refresh_fakture();
    show_status(tr_params("profaktura_obrisana_status", Json{{"broj", broj}}), GREEN, STATUS_MS);
}

void FaktureTab::izmeni_fakturu() {
    if (lista_->selectionModel()->selectedRows().isEmpty()) {
        dialogs_->warning(tr_key("upozorenje"), i18n::prevod("izaberite_fakturu_za_izmenu"));
        return;
    }
    const std::string broj = selected_broj();
    const Json* faktura = nullptr;
    for (const Json& f : fakture_data()) {
        if (core::text_of(f, "broj") == broj) {
            faktura = &f;
            break;
        }
    }
    if (!faktura) {
        dialogs_->error(tr_key("greska"), tr_key("faktura_nije_pronadjena"));
        return;
    }
    const auto edited = edit_(page_, *faktura);
    if (!edited) return;
    core::LoadedSets& sets = *context_.sets;
    sets.load_changed({core::DataSetId::fakture});
    InvoiceChange done;
    if (!stored(run_invoice(
                sets, [&](const Json& fakture) { return documents::izmeni_fakturu(broj, *edited, fakture); }, &done)))
        return;
    refresh_fakture();
    if (context_.refresh_all) context_.refresh_all();
    show_status(tr_params("faktura_izmenjena_status", Json{{"broj", done.broj}}), GREEN, STATUS_MS);
}

void FaktureTab::stampaj_fakturu() {
    if (lista_->selectionModel()->selectedRows().isEmpty()) {
        dialogs_->warning(tr_key("upozorenje"), tr_key("izaberite_profakturu_za_stampanje"));
        return;
    }
    const std::string broj = selected_broj();
    for (const Json& f : fakture_data()) {
        if (core::text_of(f, "broj") != broj) continue;
        const std::string stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")).toStdString();
        const auto printed = vlx::ui::while_busy([&] { return print_invoice_pdf(f, context_.sets->get(core::DataSetId::podaci_firme), PDF_FOLDER, i18n::get_trenutna_valuta(), stamp); });
        if (!printed.ok()) {
            const QString text = tr_params("greska_pri_kreiranju_pdf", Json{{"e", printed.error().text()}});
            std::cout << text.toStdString() << std::endl;
            dialogs_->error(tr_key("greska"), text);
            return;
        }
        const QString absolute = QFileInfo(q(*printed)).absoluteFilePath();
        show_status(tr_params("pdf_profaktura_kreirana",
                              Json{{"broj", broj}, {"fajl", *printed}, {"putanja", absolute.toStdString()}}),
                    GREEN, PDF_STATUS_MS);
        return;
    }
    dialogs_->error(tr_key("greska"), tr_key("profaktura_nije_pronadjena"));
}

void FaktureTab::otvori_pdf_folder() {
    const QString folder = QDir::current().absoluteFilePath(QString::fromLatin1(PDF_FOLDER));
    if (!QDir(folder).exists()) {
        show_status(tr_params("folder_ne_postoji", Json{{"folder", PDF_FOLDER}}), ORANGE, STATUS_MS);
        return;
    }
    if (!open_folder_(folder)) {
        std::cout << "Error otvaranju foldera: " << folder.toStdString() << std::endl;
        show_status(tr_params("greska_pri_otvaranju_foldera", Json{{"e", folder.toStdString()}}), RED, STATUS_MS);
        return;
    }
    show_status(tr_params("folder_otvoren", Json{{"folder", PDF_FOLDER}}), GREEN, STATUS_MS);
}

void FaktureTab::show_status(const QString& text, const QString& color, int clear_after_ms) {
    status_.label()->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(color));
    status_.show(text, clear_after_ms);
}

}  // namespace vlx::documents
