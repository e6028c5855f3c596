// The pro-forma invoices page: its layout, the list with its search, and the
// invoice operations committed through the owner.
#include "documents/fakture_tab.h"

#include <iostream>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/loaded_sets.h"
#include "core/numbers.h"
#include "documents/document_lines.h"
#include "documents/document_pdf.h"
#include "documents/documents_fields.h"
#include "documents/fakture_dialog.h"
#include "i18n/jezici.h"
#include "ui/dialogs.h"
#include "ui/first_show.h"
#include "ui/notebook.h"
#include "ui/shown_windows.h"

namespace vlx::documents {
namespace {

namespace df = documents::fields;

constexpr int STATUS_MS = 3000;
constexpr int PDF_STATUS_MS = 5000;
constexpr int WARNING_MS = 10000;
const QString GREEN = QStringLiteral("green");
const QString RED = QStringLiteral("red");
const QString ORANGE = QStringLiteral("orange");
// The sets the page shows: its list and the choices of its form.
const std::vector<core::DataSetId> SHOWN_SETS = {core::DataSetId::fakture, core::DataSetId::kupci,
                                                 core::DataSetId::cenovnik, core::DataSetId::gotovi_proizvodi};

QString two(double x) { return QString::fromStdString(core::format_two_decimals(x)); }

}  // namespace

FaktureTab::FaktureTab(const vlx::ui::PageContext& context) : DocumentPage(context) {
    // The default dialog reads the held products and price list when it is opened, not now, so it
    // works with what the page holds at that moment. set_edit_dialog replaces it whole.
    edit_ = [this](QWidget* parent, const Json& faktura) {
        return edit_invoice_dialog(parent, faktura, gotovi_.get(), cenovnik_.get(), *dialogs_);
    };
}

FaktureTab::~FaktureTab() = default;

QString FaktureTab::title() const { return tr_key("fakture"); }

// The first step also refreshes the choices, but only once the list has been built; the second
// does it in either case.
std::vector<vlx::ui::RefreshStep> FaktureTab::refresh_steps() {
    return {{"refresh_fakture", [this] { refresh_fakture(); }},
            {"refresh_kupci_proizvodi", [this] { refresh_kupci_proizvodi(); }}};
}

void FaktureTab::create_tab(vlx::ui::Notebook* notebook) {
    QVBoxLayout* main = build_page(notebook);
    QHBoxLayout* header = build_header(main, "kreiranje_profakture", "broj_profakture");
    search_ = new QLineEdit(header->parentWidget());
    vlx::ui::takes_up_to(search_, vlx::ui::longest::text(15));
    header->addWidget(new QLabel(tr_key("search") + ":", header->parentWidget()));
    header->addWidget(search_, 1);
    build_lines(main, "stavke_profakture", LineEntryOptions{45, true});
    build_buttons(main, {"kreiraj_profakturu", "obrisi_fakturu", "stampaj_profakturu", [this] { kreiraj_fakturu(); },
                         [this] { izmeni_fakturu(); }, [this] { obrisi_fakturu(); }, [this] { refresh_fakture(); },
                         [this] { stampaj_fakturu(); }, [this] { otvori_pdf_folder(); }});
    // The heading texts and the values of the lambda are matched by position, so a column must be
    // added to both at the same place. The lambda reads the keys that refresh_fakture writes into
    // its rows, not those of a stored invoice; the total arrives there already computed from the
    // lines.
    build_list(main,
               new JsonRowsModel({tr_key("broj"), tr_key("kupac"), tr_key("datum"), tr_key("total_stavki"),
                                  tr_key("ukupna_vrednost")},
                                 [](const Json& r) {
                                     return QStringList{qs(core::text_of(r, df::BROJ)), qs(core::text_of(r, df::KUPAC)),
                                                        qs(core::text_of(r, df::DATUM)),
                                                        qs(core::text_of(r, df::BROJ_STAVKI)),
                                                        two(core::number_field(r, df::UKUPNO))};
                                 },
                                 qs(df::BROJ), this),
               [this] { izmeni_fakturu(); });
    main->addWidget(status_.build(page_));

    // activated fires only when the user picks an entry, unlike currentIndexChanged. Refilling the
    // choices from code therefore does not overwrite a code, price or unit already typed.
    connect(lines_.proizvod(), &QComboBox::activated, this, [this] { on_product_selected(); });
    // The term is trimmed and lower-cased here because invoice_rows compares it with lower-cased
    // fields. Each keystroke filters the sets as loaded, without asking for fresh ones.
    connect(search_, &QLineEdit::textChanged, this,
            [this](const QString& text) { refresh_fakture(text.trimmed().toLower().toStdString()); });
    connect(lines_.dodaj(), &QPushButton::clicked, this, [this] { dodaj_stavku_fakture(); });
    connect(lines_.obrisi(), &QPushButton::clicked, this, [this] { obrisi_stavku_fakture(); });
    connect(lines_.osvezi(), &QPushButton::clicked, this, [this] { refresh_faktura_stavke(); });

    // Built out of view, the list draws when the page is shown, as every time.
    if (!ui::FirstShow::waits(context_, notebook, page_)) refresh_fakture();
    refresh_faktura_stavke();

    // fresh has to come before the redraw: refresh_fakture only takes over what the loaded sets
    // hold and does not bring them up to date itself.
    notebook->add_page_shown_reaction(page_, [this] {
        // Another workstation or a restore may have changed the list since.
        context_.fresh(SHOWN_SETS);
        refresh_fakture();
    });
}

// Gives callers an array in every case, so they can loop over it without a check. The empty one is
// static because a reference to it is returned.
const Json& FaktureTab::fakture_data() const {
    static const Json empty = Json::array();
    return fakture_.get().is_array() ? fakture_.get() : empty;
}

void FaktureTab::refresh_fakture(const std::string& search_term) {
    // The loaded sets are current after refresh_all and the page-shown
    // reload; a list whose read failed keeps the one drawn last.
    fakture_.take(*context_.sets);
    // Before create_tab there is no model to fill. The held list has been taken over by then, but
    // the choices and the number field are left alone.
    if (!lista_model_) return;
    Json rows = Json::array();
    for (const auto& r : invoice_rows(fakture_data(), search_term)) {
        rows.push_back(Json{{df::BROJ, r.broj}, {df::KUPAC, r.kupac}, {df::DATUM, r.datum},
                            {df::BROJ_STAVKI, r.broj_stavki}, {df::UKUPNO, r.ukupno}});
    }
    lista_model_->postavi(rows);
    refresh_kupci_proizvodi();
    // Only a blank field gets a proposal, so a number being typed survives every redraw. With
    // FAK-007 as the highest number in use the field shows FAK-008.
    if (broj_->text().trimmed().isEmpty()) broj_->setText(qs(generisi_broj_fakture(fakture_data())));
}

void FaktureTab::refresh_kupci_proizvodi() { refresh_choices(); }

void FaktureTab::on_product_selected() {
    const auto fill =
            invoice_product_fill(lines_.proizvod()->currentText().toStdString(), cenovnik_.get(), gotovi_.get());
    // Without a match the code, price and unit stay as they were.
    if (!fill) return;
    lines_.sifra()->setText(qs(fill->sifra));
    lines_.cena()->setText(qs(core::format_float(fill->cena)));
    lines_.jedinica()->setText(qs(fill->jedinica));
}

void FaktureTab::dodaj_stavku_fakture() {
    auto line = sastavi_stavku(LineInput{.proizvod = lines_.proizvod()->currentText().toStdString(),
                                         .sifra = lines_.sifra()->text().toStdString(),
                                         .kolicina = lines_.kolicina()->text().toStdString(),
                                         .jedinica = lines_.jedinica()->text().toStdString(),
                                         .cena = lines_.cena()->text().toStdString()},
                               gotovi_.get(), cenovnik_.get());
    // On a refusal nothing is added and the entry fields are not touched, so the user can correct
    // them and try again.
    if (!line.ok()) {
        dialogs_->error(tr_key("greska"), qs(line.error().text()));
        return;
    }
    add_line(std::move(*line));
}

void FaktureTab::refresh_faktura_stavke() { lines_.redraw(); }

void FaktureTab::obrisi_stavku_fakture() { lines_.remove_selected(*dialogs_); }

// The shared path of creating, editing and deleting. On success it neither redraws nor reports,
// which is left to the caller; on a refusal it has already shown the error and redrawn the list,
// so the caller just returns.
template <class Form>
std::optional<DocumentShown> FaktureTab::stored(DocumentOutcome (*operation)(const Form&, const core::Held&,
                                                                             const core::Context&),
                                                const Form& form) {
    core::LoadedSets& sets = *context_.sets;
    // Only the invoice list is brought up to date before the commit, since it is the one being
    // changed; after a refusal all the sets the page shows are.
    context_.fresh({core::DataSetId::fakture});
    auto done = core::commit(sets, operation, form);
    if (done.ok()) return std::move(done.shown);
    dialogs_->error(tr_key("greska"), qs(done.error().text()));
    // The list shows what is stored, not the change that was refused; a
    // number another workstation took gives way to the next free one.
    if (done.error().key == "profaktura_broj_postoji") broj_->clear();
    context_.fresh(SHOWN_SETS);
    // Also proposes a new number if the field was cleared above, which is why the clearing comes
    // first.
    refresh_fakture();
    return std::nullopt;
}

void FaktureTab::kreiraj_fakturu() {
    // The qualified name is needed: inside the class the plain one means the member function. The
    // same holds for deletion and editing below.
    const auto done = stored(&documents::kreiraj_fakturu, InvoiceForm{.kupac = kupac_->currentText().toStdString(),
                                                                      .datum = datum_->text().toStdString(),
                                                                      .broj = broj_->text().toStdString(),
                                                                      .stavke = lines_.lines()});
    // After a refusal the customer, date and lines stay in the form for another try.
    if (!done) return;
    // The form is cleared before the redraw because refresh_fakture proposes the next number only
    // into an empty field, and by now the list it counts from includes the new invoice.
    clear_form();
    refresh_fakture();
    show_status(tr_params("profaktura_kreirana_status", Json{{"broj", done->broj}}), GREEN, STATUS_MS);
}

void FaktureTab::obrisi_fakturu() {
    if (!has_selection()) {
        dialogs_->warning(tr_key("upozorenje"), tr_key("izaberite_profakturu_za_brisanje"));
        return;
    }
    // Kept as a copy, since the status text needs the number after the redraw has replaced the
    // rows it was read from.
    const std::string broj = selected_broj();
    if (!stored(&documents::obrisi_fakturu, DocumentChoice{.broj = broj})) return;
    refresh_fakture();
    show_status(tr_params("profaktura_obrisana_status", Json{{"broj", broj}}), GREEN, STATUS_MS);
}

void FaktureTab::izmeni_fakturu() {
    if (!has_selection()) {
        dialogs_->warning(tr_key("upozorenje"), i18n::prevod("izaberite_fakturu_za_izmenu"));
        return;
    }
    const std::string broj = selected_broj();
    // Points into the list held by the page, so it must not be used once refresh_fakture has taken
    // the list anew.
    const Json* faktura = document_of(fakture_data(), broj);
    if (!faktura) {
        dialogs_->error(tr_key("greska"), tr_key("faktura_nije_pronadjena"));
        return;
    }
    const auto edited = edit_(page_, *faktura);
    // A cancelled dialog leaves both the store and the drawn list as they are.
    if (!edited) return;
    // The invoice is looked up by the number it had when selected, because the dialog may have
    // changed it: if FAK-003 is renamed to FAK-010, the stored list still knows it as FAK-003.
    const auto done = stored(&documents::izmeni_fakturu, InvoiceEdit{.stari_broj = broj, .izmena = *edited});
    if (!done) return;
    refresh_fakture();
    // Unlike creation and deletion, an edit also asks for a refresh beyond this page. The callback
    // may be unset, and calling an empty std::function would throw.
    if (context_.refresh_all) context_.refresh_all();
    show_status(tr_params("faktura_izmenjena_status", Json{{"broj", done->broj}}), GREEN, STATUS_MS);
}

void FaktureTab::stampaj_fakturu() {
    if (!has_selection()) {
        dialogs_->warning(tr_key("upozorenje"), tr_key("izaberite_profakturu_za_stampanje"));
        return;
    }
    const std::string broj = selected_broj();
    // Two levels of result: no value at all means that no invoice has this number, while a value
    // that is not ok carries the error met in making the PDF. Printing uses the list as held,
    // without asking for a fresh one.
    const auto printed = print_document(fakture_data(), broj, &print_invoice_pdf);
    if (!printed) {
        dialogs_->error(tr_key("greska"), tr_key("profaktura_nije_pronadjena"));
        return;
    }
    if (!printed->ok()) {
        const QString text = tr_params("greska_pri_kreiranju_pdf", Json{{"e", printed->error().text()}});
        std::cout << text.toStdString() << std::endl;
        dialogs_->error(tr_key("greska"), text);
        return;
    }
    // Shown for 5 seconds instead of the 3 used for the other confirmations.
    show_status(printed_text("pdf_profaktura_kreirana", broj, printed->value()), GREEN, PDF_STATUS_MS);
}

void FaktureTab::otvori_pdf_folder() {
    const FolderOpened opened = open_pdf_folder();
    // All three colours are named constants of the same type, so the reference binds to one of
    // them and no temporary is made.
    const QString& color = opened.outcome == Folder::missing  ? ORANGE
                           : opened.outcome == Folder::failed ? RED
                                                              : GREEN;
    show_status(opened.text, color, STATUS_MS);
}

// The page's own look for the warnings of its base class: orange, and kept for 10 seconds.
void FaktureTab::show_warning(const QString& text) { show_status(text, ORANGE, WARNING_MS); }

void FaktureTab::show_status(const QString& text, const QString& color, int clear_after_ms) {
    // The colour is set anew with every message, as one label serves them all and would otherwise
    // keep the colour of the message before.
    status_.label()->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(color));
    status_.show(text, clear_after_ms);
}

}  // namespace vlx::documents
