// The delivery-notes page: its layout, the availability label, the line
// checks, and the note operations committed through the owner.
#include "documents/otpremnice_tab.h"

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
#include "documents/otpremnice_dialog.h"
#include "documents/vlx_pdf.h"
#include "i18n/jezici.h"
#include "stock/inventory_dialogs.h"
#include "ui/dialogs.h"
#include "ui/first_show.h"
#include "ui/notebook.h"

namespace vlx::documents {
namespace {

namespace df = documents::fields;

// Milliseconds before a message is cleared: 3 seconds for an added line, 5 for a created note.
constexpr int STATUS_MS = 3000;
constexpr int CREATED_STATUS_MS = 5000;

}  // namespace

OtpremniceTab::OtpremniceTab(const vlx::ui::PageContext& context) : DocumentPage(context) {
    // The sets are read when the dialog is opened, not when the page is constructed, so it gets
    // what the page holds at that moment.
    edit_ = [this](QWidget* parent, const Json& note) {
        return edit_note_dialog(parent, note, gotovi_.get(), cenovnik_.get(), *dialogs_);
    };
    pick_lot_ = [](QWidget* parent, const Availability& a) {
        return stock::select_transaction_dialog(parent, a.sifra, a.naziv, a.rows, a.ukupna_kolicina, a.ukupna_cena,
                                                a.jedinica);
    };
}

OtpremniceTab::~OtpremniceTab() = default;

QString OtpremniceTab::title() const { return tr_key("otpremnice"); }

// The first step reaches refresh_kupci_proizvodi by itself through draw_otpremnice, but it returns
// early while the page still waits for its first showing. The second step runs the choices'
// refresh in that case too.
std::vector<vlx::ui::RefreshStep> OtpremniceTab::refresh_steps() {
    return {{"refresh_otpremnice", [this] { refresh_otpremnice(); }},
            {"refresh_kupci_proizvodi", [this] { refresh_kupci_proizvodi(); }}};
}

// A reference into the owner's held set. Pointers taken from it should not be kept across a commit
// or a fresh read, which can replace the set.
const Json& OtpremniceTab::otpremnice_data() const { return context_.sets->get(core::DataSetId::otpremnice); }

// Builds the page from top to bottom, then connects the line-entry widgets, then draws. The order
// matters: the status label is placed in the column that build_lines returns, and the signals need
// the widgets of lines_ to exist.
void OtpremniceTab::create_tab(vlx::ui::Notebook* notebook) {
    notebook_ = notebook;
    QVBoxLayout* main = build_page(notebook);
    build_header(main, "kreiranje_otpremnice", "broj_otpremnice")->setContentsMargins(10, 10, 10, 10);
    QVBoxLayout* lines_column = build_lines(main, "stavke_otpremnice", LineEntryOptions{30, false});
    lines_column->setContentsMargins(10, 10, 10, 10);
    // The page's messages under the line-entry row, where the whole text
    // has the row's width: a message never narrows the fields.
    status_.build(lines_column->parentWidget())->setStyleSheet(QStringLiteral("color: blue;"));
    lines_column->insertWidget(1, status_.label());
    build_buttons(main, {"kreiraj_otpremnicu", "obrisi_otpremnicu", "stampaj_otpremnicu",
                         [this] { kreiraj_otpremnicu(); }, [this] { izmeni_otpremnicu(); },
                         [this] { obrisi_otpremnicu(); }, [this] { refresh_otpremnice(); },
                         [this] { stampaj_otpremnicu(); }, [this] { otvori_pdf_folder(); }});
    build_list(main,
               new JsonRowsModel(
                       {tr_key("broj"), tr_key("kupac"), tr_key("datum"), tr_key("total_stavki")},
                       [](const Json& n) {
                           // The last column counts lines through read_stavke, so lines stored as
                           // JSON text are counted too, and elements that are not maps are left
                           // out.
                           return QStringList{qs(core::text_of(n, df::BROJ)), qs(core::text_of(n, df::KUPAC)),
                                              qs(core::text_of(n, df::DATUM)), QString::number(read_stavke(n).size())};
                       },
                       qs(df::BROJ), this),
               [this] { izmeni_otpremnicu(); });

    // activated is emitted when the user picks an entry, not when code changes the box. Rebuilding
    // the choices therefore does not recompute the label or open the lot dialog.
    connect(lines_.proizvod(), &QComboBox::activated, this, [this] { prikazi_zalihe_products(); });
    connect(lines_.dodaj(), &QPushButton::clicked, this, [this] { dodaj_stavku_otpremnice(); });
    connect(lines_.obrisi(), &QPushButton::clicked, this, [this] { obrisi_stavku(); });
    connect(lines_.osvezi(), &QPushButton::clicked, this, [this] { refresh_otpremnica_stavke(); });

    // Out of view, the list waits for the page to be shown (the reaction
    // below draws it then).
    first_show_.fill(context_, notebook, page_, [this] { refresh_otpremnica_stavke(); });
    refresh_otpremnice();

    notebook->add_page_shown_reaction(page_, [this] {
        std::cout << "[REFRESH] Otpremnice tab activated, refreshing dropdowns" << std::endl;
        refresh_otpremnice();
    });
}

// Brings the sets up to date and then draws. Without a list model, or before the first showing, it
// returns ahead of the read, so a page nobody has opened costs no reading.
void OtpremniceTab::refresh_otpremnice() {
    if (!lista_model_ || first_show_.pending()) return;
    // Another workstation or a restore may have changed the sets since: what
    // moved is read again, nothing else.
    context_.fresh({core::DataSetId::otpremnice, core::DataSetId::gotovi_proizvodi, core::DataSetId::zalihe,
                    core::DataSetId::cenovnik, core::DataSetId::kupci});
    draw_otpremnice();
}

// Draws from the held sets without asking for a fresh read, which is why creation can call it
// straight after its commit.
void OtpremniceTab::draw_otpremnice() {
    if (!lista_model_ || first_show_.pending()) return;
    lista_model_->postavi_held(*context_.sets, core::DataSetId::otpremnice);
    refresh_kupci_proizvodi();
    // A number is proposed only into an empty field, so one the user typed survives a refresh.
    // With OTP-0001 and OTP-0003 held, the proposal is OTP-0002.
    if (broj_->text().trimmed().isEmpty()) broj_->setText(qs(note_numbers_.next_of_held(*context_.sets)));
}

void OtpremniceTab::refresh_kupci_proizvodi() {
    // The owner is current after refresh_all and the page-shown reload; the
    // choices are built again only after one of their sets was replaced.
    zalihe_.take(*context_.sets);
    // The stock is taken above, ahead of this return, so the availability label and the line check
    // work with the new stock even when no choice list had to be rebuilt.
    if (!refresh_choices()) return;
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

// Fills the code field and the status label for the chosen product. Each kind of availability has
// its own wording and returns once its text is set; only a product with several rows goes on to
// the lot dialog.
void OtpremniceTab::prikazi_zalihe_products() {
    QLabel* status = status_.label();
    const Availability a =
            availability_of(lines_.proizvod()->currentText().toStdString(), gotovi_.get(), cenovnik_.get(), zalihe_.get());
    if (a.kind == Availability::Kind::empty) {
        status->clear();
        return;
    }
    lines_.sifra()->setText(qs(a.sifra));
    if (a.kind == Availability::Kind::not_found) {
        status->setText(tr_key("proizvod_materijal") + " " + tr_key("nije_pronadjen"));
        return;
    }
    const QString cena = tr_key("cena");
    // Shared wording of the label: quantity, unit, price in brackets, then the ending that tells
    // how many series or transactions stand behind it.
    const auto line = [&](double kolicina, double price, const QString& ending) {
        return qs(core::quantity_text(kolicina)) + " " + qs(a.jedinica) + " (" + cena + ": " +
               qs(i18n::format_valuta(price)) + ")" + ending;
    };
    // Price per unit over all rows: a total of 250 for 10 units gives 25. The test keeps a
    // quantity of 0 from being a divisor.
    const double average = a.ukupna_kolicina > 0.0 ? a.ukupna_cena / a.ukupna_kolicina : 0.0;
    if (a.kind == Availability::Kind::material_ledger) {
        status->setText(line(a.ukupna_kolicina, a.ukupna_cena, QStringLiteral(" - %1 serija(e)").arg(a.serije)));
        return;
    }
    // Rows that add up to nothing, or to less than nothing, are shown as zero. The price comes
    // from a.cena here because the average above is 0 for such a total.
    if (a.kind == Availability::Kind::stock_rows && a.ukupna_kolicina <= 0.0) {
        status->setText(qs(core::format_float(0.0)) + " " + qs(a.jedinica) + " (" + cena + ": " +
                         qs(i18n::format_valuta(a.cena)) + ")");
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
    // The summary is already on the label at this point, so it stays there when the user cancels
    // or when no row carries the chosen id.
    const auto chosen = pick_lot_(page_, a);
    if (!chosen) return;
    for (const Json& row : a.rows) {
        if (row[std::string(df::ID)] == *chosen) {
            // For a chosen lot, the label shows that row's own quantity and price in place of the
            // total and the average.
            status->setText(line(core::number_field(row, df::KOLICINA), core::number_field(row, df::CENA),
                                  QStringLiteral(" - 1 transakcija")));
            return;
        }
    }
}

// Adds one line to the form; stock moves only when the note is created. The checks run from the
// cheapest to those that need the sets, and each refusal returns before add_line, leaving the
// form's lines as they were.
void OtpremniceTab::dodaj_stavku_otpremnice() {
    const std::string text = lines_.proizvod()->currentText().trimmed().toStdString();
    const std::string qt = lines_.kolicina()->text().trimmed().toStdString();
    const std::string jed = lines_.jedinica()->text().trimmed().toStdString();
    const std::string pt = lines_.cena()->text().trimmed().toStdString();
    if (text.empty() || qt.empty() || jed.empty() || pt.empty()) {
        dialogs_->error(tr_key("greska"), tr_key("popunite_sva_polja_za_stavku"));
        return;
    }
    const auto numbers = read_line_numbers(
            qt, pt, core::fail("kolicina_i_cena_moraju_biti_brojevi", "Quantity and price must be numbers"));
    if (!numbers) {
        dialogs_->error(tr_key("greska"), qs(numbers.error().text()));
        return;
    }
    const std::optional<double> kol = numbers->kolicina, cena = numbers->cena;
    // Only the quantity is tested here. The price is not, in keeping with the edit dialog, where a
    // note's line may cost 0.
    if (*kol <= 0.0) {
        dialogs_->error(tr_key("greska"), tr_key("kolicina_i_cena_moraju_biti_pozitivni_brojevi"));
        return;
    }
    // What is available is never told from a set that did not read; one
    // whose last read failed is read again first.
    if (context_.sets)
        for (const auto id : {core::DataSetId::gotovi_proizvodi, core::DataSetId::zalihe}) {
            // The first test avoids a read when the last one succeeded; the second judges the
            // retry. Both sets have to pass, because the available quantity is worked out from the
            // two together.
            if (!context_.sets->read_ok(id)) context_.fresh({id});
            if (!context_.sets->read_ok(id)) {
                dialogs_->error(tr_key("greska"), qs(core::set_not_read(id).text()));
                return;
            }
        }
    // A choice that ends in a bracketed code brings its code along. For a plain name the finished
    // goods are searched, the first record of that name wins, and its SIFRA stands in when
    // SIFRA_PROIZVODA gives nothing. If no record matches, the code stays empty.
    auto [naziv, sifra] = _parse_selected(text);
    if (sifra.empty()) {
        for (const Json& rec : gotovi_.get()) {
            if (core::text_of(rec, df::NAZIV) == naziv) {
                sifra = core::text_of(rec, df::SIFRA_PROIZVODA, core::text_of(rec, df::SIFRA));
                break;
            }
        }
    }
    lines_.sifra()->setText(qs(sifra));
    // The owner's indexes find the code's records while the page shows the held sets.
    const bool held = context_.sets && &gotovi_.get() == &context_.sets->get(core::DataSetId::gotovi_proizvodi) &&
                      &zalihe_.get() == &context_.sets->get(core::DataSetId::zalihe);
    const double dostupno = dostupna_kolicina(gotovi_.get(), zalihe_.get(), sifra,
                                              held ? note_indexes(*context_.sets) : NoteIndexes{});
    // The tolerance absorbs rounding of doubles: 1.0 - 0.9 leaves 0.09999999999999998, which
    // should still cover a request for 0.1. Lines already on the form are not deducted, so each
    // line is judged alone, and creation has its own refusal when stock does not suffice.
    if (*kol > dostupno + core::QUANTITY_TOLERANCE) {
        dialogs_->error(tr_key("greska"), qs(line_exceeds_stock(naziv, dostupno, *kol).text()));
        return;
    }
    add_line(Json{{df::PROIZVOD, naziv}, {df::SIFRA_PROIZVODA, sifra}, {df::KOLICINA, *kol}, {df::JEDINICA, jed},
                  {df::CENA, *cena}});
    // The remainder counts this line only: with 10 available and 4 entered it says 6, whatever
    // other lines of the form ask for.
    show_status(tr_params("stavka_dodana", Json{{"proizvod", naziv}, {"ostatak", format_quantity(dostupno - *kol)}}),
                STATUS_MS);
}

void OtpremniceTab::refresh_otpremnica_stavke() { lines_.redraw(); }

void OtpremniceTab::obrisi_stavku() { lines_.remove_selected(*dialogs_); }

void OtpremniceTab::kreiraj_otpremnicu() {
    const NoteForm form{.kupac = kupac_->currentText().toStdString(),
                        .datum = datum_->text().toStdString(),
                        .broj = broj_->text().toStdString(),
                        .stavke = lines_.lines()};
    // The qualified name is needed because the method of the same name would otherwise be found
    // first. On a refusal the form is not cleared, so the user can correct it and try again.
    const auto done = core::commit(*context_.sets, documents::kreiraj_otpremnicu, form);
    if (!done.ok()) {
        dialogs_->error(tr_key("greska"), qs(done.error().text()));
        if (done.error().key == "otpremnica_broj_postoji") {
            // Another workstation took the number: the list as held now and
            // its next free number, for the next try.
            lista_model_->postavi_held(*context_.sets, core::DataSetId::otpremnice);
            broj_->setText(qs(note_numbers_.next_of_held(*context_.sets)));
        }
        return;
    }
    // Clearing has to come before drawing, since draw_otpremnice proposes the next number only
    // when the number field is empty.
    clear_form();
    // The commit left the held sets as stored, so nothing is read again.
    draw_otpremnice();
    show_status(tr_params("otpremnica_kreirana_status", Json{{"broj", done.shown.broj}}), CREATED_STATUS_MS);
}

void OtpremniceTab::obrisi_otpremnicu() {
    if (!has_selection()) {
        dialogs_->warning(tr_key("upozorenje"), tr_key("izaberite_otpremnicu_za_brisanje"));
        return;
    }
    const std::string broj = selected_broj();
    const DocumentChoice choice{.broj = broj};
    // A trial run: the operation is a pure function, so calling it without commit stores nothing
    // and only tells whether it would be refused. The user is thus not asked to confirm a deletion
    // that cannot be done.
    if (auto checked = documents::obrisi_otpremnicu(choice, *context_.sets, context_.sets->context()); !checked.ok()) {
        dialogs_->error(tr_key("greska"), qs(checked.error().text()));
        return;
    }
    if (!dialogs_->ask_yes_no(tr_key("potvrda"), tr_params("potvrda_brisanja_otpremnice", Json{{"broj", broj}}))) {
        return;
    }
    // The operation is computed again here instead of reusing the trial's change, because the sets
    // may have moved while the question was open. A refusal at this point redraws the list to show
    // what is held now.
    if (const auto done = core::commit(*context_.sets, documents::obrisi_otpremnicu, choice); !done.ok()) {
        dialogs_->error(tr_key("greska"), qs(done.error().text()));
        refresh_otpremnice();
        return;
    }
    refresh_otpremnice();
    // Returned lines can change the finished goods and stock that other pages show, so those are
    // refreshed as well. The callback may be unset, hence the test.
    if (context_.refresh_all) context_.refresh_all();
    dialogs_->info(tr_key("info"), tr_params("otpremnica_obrisana", Json{{"broj", broj}}));
}

// Edits the selected note in a loop: dialog, commit, and on a refusal the user can correct, the
// dialog again. The loop ends on cancel, on success, or on an error that further editing cannot
// solve.
void OtpremniceTab::izmeni_otpremnicu() {
    if (!has_selection()) {
        dialogs_->warning(tr_key("upozorenje"), tr_key("izaberite_otpremnicu_za_izmenu"));
        return;
    }
    const std::string broj = selected_broj();
    const Json* note = document_of(otpremnice_data(), broj);
    if (!note) {
        dialogs_->error(tr_key("greska"), tr_key("otpremnica_nije_pronadjena"));
        return;
    }
    // A copy, for two reasons: note points into the held set, which a commit may replace, and the
    // copy takes the user's refused input for the next round without touching the stored note.
    Json shown = *note;
    while (true) {
        const auto edited = edit_(page_, shown);
        if (!edited) return;
        // stari_broj stays the number selected in the list, whatever was typed. If OTP-0003 is
        // renumbered to a taken OTP-0005 and refused, the next attempt still looks for OTP-0003.
        const auto done = core::commit(*context_.sets, documents::izmeni_otpremnicu,
                                       NoteEdit{.stari_broj = broj, .izmena = *edited});
        if (!done.ok()) {
            dialogs_->error(tr_key("greska"), qs(done.error().text()));
            const std::string& key = done.error().key;
            if (key == core::NOT_SAVED_KEY || key == core::KEPT_MOVING_KEY || key == "otpremnica_nije_pronadjena") {
                // Nothing the dialog could mend: the note is gone or the store refused.
                refresh_otpremnice();
                return;
            }
            // The dialog opens again with what the user typed.
            shown[std::string(df::BROJ)] = edited->broj;
            // Only the four edited fields are overwritten; anything else the note carries stays in
            // the copy for the next round.
            shown[std::string(df::KUPAC)] = edited->kupac;
            shown[std::string(df::DATUM)] = edited->datum;
            shown[std::string(df::STAVKE)] = edited->stavke;
            continue;
        }
        refresh_otpremnice();
        if (context_.refresh_all) context_.refresh_all();
        // The number comes from the outcome, not from the selection, because the edit may have
        // changed it.
        dialogs_->info(tr_key("uspeh"), tr_params("otpremnica_izmenjena", Json{{"broj", done.shown.broj}}));
        return;
    }
}

void OtpremniceTab::stampaj_otpremnicu() {
    if (!has_selection()) {
        dialogs_->warning(tr_key("upozorenje"), tr_key("izaberite_otpremnicu_za_stampanje"));
        return;
    }
    const std::string broj = selected_broj();
    // The result has two layers: it is empty when the list has no note of this number, and
    // otherwise holds either the printed document or the error from making the PDF. The outer
    // layer must be tested before the inner one is read.
    const auto printed = print_document(otpremnice_data(), broj, &print_note_pdf);
    if (!printed) {
        dialogs_->error(tr_key("greska"), tr_key("otpremnica_nije_pronadjena"));
        return;
    }
    if (!printed->ok()) {
        std::cout << "Error kreiranju PDF-a: " << printed->error().text() << std::endl;
        dialogs_->error(tr_key("greska"), tr_params("greska_pri_kreiranju_pdf", Json{{"e", printed->error().text()}}));
        return;
    }
    dialogs_->info(tr_key("otpremnica_kreirana"), printed_text("pdf_otpremnica_kreirana", broj, printed->value()));
}

// open_pdf_folder supplies the finished text for each outcome; here only the kind of dialog and
// its title are chosen. Without a default branch, compilers that check switches over enums can
// warn when a new outcome is not handled.
void OtpremniceTab::otvori_pdf_folder() {
    const FolderOpened opened = open_pdf_folder();
    switch (opened.outcome) {
        case Folder::missing: dialogs_->warning(tr_key("upozorenje"), opened.text); return;
        case Folder::failed: dialogs_->error(tr_key("greska"), opened.text); return;
        case Folder::opened: dialogs_->info(tr_key("uspeh"), opened.text); return;
    }
}

void OtpremniceTab::show_status(const QString& text, int clear_after_ms) {
    status_.show(text, clear_after_ms);
}

}  // namespace vlx::documents
