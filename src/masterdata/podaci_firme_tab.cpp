/*
 * Shows the company record in an editable form, saves or resets it, and switches the application's
 * theme. Record data flows from the loaded sets through fill_form into the widgets, and back
 * through read_form into an operation that core::commit runs. The theme takes another path: it is
 * read from and written to the configuration, and never becomes part of the record. Constructing
 * the page already loads the record, which can store the default one, while the widgets exist only
 * after create_tab.
 */
#include "masterdata/podaci_firme_tab.h"

#include <array>
#include <exception>
#include <tuple>

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/config_manager.h"
#include "core/constants.h"
#include "core/loaded_sets.h"
#include "core/text.h"
#include "i18n/jezici.h"
#include "masterdata/masterdata_fields.h"
#include "masterdata/ui/page_widgets.h"
#include "ui/dialogs.h"
#include "ui/notebook.h"
#include "ui/responsive_utils.h"
#include "ui/shown_windows.h"
#include "ui/theme.h"

namespace vlx::masterdata {
namespace {

using core::to_qstring;
using core::to_std_string;
using i18n::prevod;

constexpr std::string_view kDefaultLanguage = "srpski";
constexpr std::string_view kDefaultTheme = "flatly";
// Width of the choice boxes in characters, turned into pixels in build_choices.
constexpr int kChoiceChars = 47;

// Only the offered values: a stored currency or language outside these lists is still shown,
// because choose adds it.
const QStringList kCurrencies = {"RSD", "USD", "EUR", "CNY", "GBP", "JPY", "CHF", "CAD", "AUD", "MXN", "BRL"};
const QStringList kLanguages = {"srpski", "english", "zh_cn", "de_de", "es_es"};

// The size must match the number of keys. With fewer keys the rest would be null pointers, which
// build_info would pass to prevod.
constexpr std::array<const char*, 5> kInfoKeys = {
    "podaci_firme_koriste_se_u_svim_pdf_izvestajima", "promena_jezika_zahteva_restart_aplikacije",
    "promena_teme_moze_zahtevati_restart", "promena_valute_utice_na_sve_finansijske_kalkulacije",
    "podaci_se_automatski_cuvaju_u_fajl_podaci_firme_json"};

// Labels stand before their field with a colon, whether the text has one.
QString label_text(const char* key, const char* fallback) {
    QString text = prevod(key, fallback);
    // Accepts the full-width colon of Chinese text as well, so "Valuta:" stays as it is and
    // "Email" becomes "Email:".
    if (!text.endsWith(QLatin1Char(':')) && !text.endsWith(QChar(0xFF1A))) text += QLatin1Char(':');
    return text;
}

// Selects `value`, putting it in the list first when the list lacks it.
void choose(QComboBox* box, const QString& value) {
    // The boxes are not editable, so a value missing from the list could not be selected. Adding
    // it keeps an unusual stored value from being changed by the next save.
    if (box->findText(value) < 0) box->insertItem(0, value);
    box->setCurrentIndex(box->findText(value));
}

// A configuration that throws leaves the text empty, so it ends in the same default as a blank
// setting and the page can still be built.
QString configured_theme() {
    std::string theme;
    try {
        theme = core::trim_ascii(core::get_config().get_ui_theme(std::string(kDefaultTheme)));
    } catch (const std::exception&) {
    }
    return to_qstring(theme.empty() ? kDefaultTheme : theme);
}

// The failure's text, with the reason behind it where it carries one.
QString failure_text(const core::Failure& failure) {
    QString text = to_qstring(failure.text());
    const std::string reason = failure.field("e");
    // The reason is added only when the text does not already contain it, which avoids saying it
    // twice where a translation has the {e} placeholder filled in.
    if (!reason.empty() && failure.text().find(reason) == std::string::npos) text += ": " + to_qstring(reason);
    return text;
}

// The record as stored, read when the window has held none yet.
void read_record_when_never_read(const vlx::ui::PageContext& context) {
    constexpr auto id = core::DataSetId::podaci_firme;
    // Version 0 marks a set that was never read. Any later version skips the read, so calling this
    // on every refresh stays cheap.
    if (core::version_of(*context.sets, id) == 0) context.fresh({id});
}

}  // namespace

PodaciFirmeTab::PodaciFirmeTab(const vlx::ui::PageContext& context)
    : context_(context),
      own_dialogs_(std::make_unique<vlx::ui::WidgetDialogs>(context.root)),
      dialogs_(own_dialogs_.get()) {
    // The read has to come first: load_podaci_firme judges what the sets hold, and would otherwise
    // work on a set nobody has read.
    read_record_when_never_read(context_);
    load_podaci_firme(*context_.sets);
}

// Defined where the dialog type is complete, as the unique_ptr member needs for deleting it.
PodaciFirmeTab::~PodaciFirmeTab() = default;

QString PodaciFirmeTab::title() const { return prevod("podaci_firme", "[OFFICE] Podaci Firme"); }

QLineEdit* PodaciFirmeTab::entry(std::string_view field) const {
    for (const auto& [name, edit] : entries_)
        if (name == field) return edit;
    // Before create_tab the list is empty, so every lookup ends here.
    return nullptr;
}

void PodaciFirmeTab::create_tab(vlx::ui::Notebook* notebook) {
    QWidget* content = nullptr;
    std::tie(page_, content) = scrollable_page(notebook, title());
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QWidget(content);
    outer->addWidget(frame);
    // Takes the spare height, so the form stays at the top of the scrollable page.
    outer->addStretch(1);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setColumnStretch(1, 1);
    build_heading(frame, grid);
    // The heading has row 0. From here the builders share this counter by reference, each leaving
    // it at the next free row, so their call order is the order on the page.
    int row = 1;
    build_entries(frame, grid, row);
    build_separator(frame, grid, row);
    build_choices(frame, grid, row);
    build_buttons(frame, grid, row);
    build_info(frame, grid, row);
    // Comes last because it writes to the entries and to two of the choice boxes.
    fill_form(get_podaci_firme());
}

void PodaciFirmeTab::build_heading(QWidget* frame, QGridLayout* grid) {
    auto* heading = new QLabel(prevod("podaci_firme_naslov", "Podaci Firme"), frame);
    heading->setFont(QFont("Arial", 16, QFont::Bold));
    grid->addWidget(heading, 0, 0, 1, 2);
    // Leaves 20 pixels of air around the heading, measured from its own size so a larger font
    // still fits.
    grid->setRowMinimumHeight(0, heading->sizeHint().height() + 20);
}

void PodaciFirmeTab::build_entries(QWidget* frame, QGridLayout* grid, int& row) {
    for (const RecordField& field : COMPANY_FIELDS) {
        if (!field.typed()) continue;
        grid->addWidget(new QLabel(label_text(field.label_key, field.label_fallback), frame), row, 0);
        auto* edit = new QLineEdit(frame);
        // A minimum rather than a fixed width: the second column stretches, so the entries grow
        // with the window.
        edit->setMinimumWidth(frame->fontMetrics().horizontalAdvance(QLatin1Char('0')) * field.chars + 12);
        vlx::ui::takes_up_to(edit, vlx::ui::longest::text(field.chars));
        grid->addWidget(edit, row, 1);
        // Keeps the key beside its widget; filling, reading and looking up all go through this
        // list, so a new typed field in COMPANY_FIELDS needs no further code here.
        entries_.emplace_back(field.key, edit);
        ++row;
    }
}

void PodaciFirmeTab::build_separator(QWidget* frame, QGridLayout* grid, int& row) {
    auto* separator = new QFrame(frame);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    // Uses three rows, a gap, the line and another gap: starting at row 8, the line lands in row 9
    // and the next builder starts at 11.
    grid->addItem(new QSpacerItem(0, 20), row++, 0);
    grid->addWidget(separator, row++, 0, 1, 2);
    grid->addItem(new QSpacerItem(0, 20), row++, 0);
}

void PodaciFirmeTab::build_choices(QWidget* frame, QGridLayout* grid, int& row) {
    const int choice_width = frame->fontMetrics().horizontalAdvance(QLatin1Char('0')) * kChoiceChars + 32;
    // Makes one labelled row and returns its box; it captures row by reference, so each call moves
    // the shared counter on.
    const auto choice = [&](const char* key, const char* fallback, const QStringList& items) {
        grid->addWidget(new QLabel(label_text(key, fallback), frame), row, 0);
        auto* box = new QComboBox(frame);
        box->setEditable(false);
        box->addItems(items);
        box->setMinimumWidth(choice_width);
        grid->addWidget(box, row, 1, Qt::AlignLeft);
        ++row;
        return box;
    };
    valuta_combo_ = choice("valuta", "Valuta:", kCurrencies);
    jezik_combo_ = choice("jezik_aplikacije", "Jezik aplikacije:", kLanguages);
    tema_combo_ = choice("tema_aplikacije", "Tema aplikacije:", vlx::ui::theme_names());
    // Set once here and not in fill_form, so refreshing or resetting the record leaves a theme
    // picked but not yet applied alone.
    choose(tema_combo_, configured_theme());
}

void PodaciFirmeTab::build_buttons(QWidget* frame, QGridLayout* grid, int& row) {
    auto* buttons = new QHBoxLayout();
    action_button(frame, buttons, prevod("sacuvaj_podatke", "💾 Save data"), this, [this] { sacuvaj_podatke(); });
    action_button(frame, buttons, prevod("resetuj_podrazumevano", "🔄 Reset to default"), this,
                  [this] { resetuj_podatke(); });
    action_button(frame, buttons, prevod("primeni_temu", "Primeni temu"), this, [this] { primeni_temu(); });
    buttons->addStretch(1);
    grid->addLayout(buttons, row++, 0, 1, 2);
}

void PodaciFirmeTab::build_info(QWidget* frame, QGridLayout* grid, int& row) {
    auto* info = new QGroupBox(prevod("informacije", "Information"), frame);
    auto* info_layout = new QVBoxLayout(info);
    for (const char* key : kInfoKeys) {
        auto* line = new QLabel(QStringLiteral("• ") + prevod(key), info);
        line->setAlignment(Qt::AlignLeft);
        info_layout->addWidget(line);
    }
    grid->addWidget(info, row++, 0, 1, 2);
}

Json PodaciFirmeTab::get_podaci_firme() const { return shown_podaci_firme(*context_.sets); }

void PodaciFirmeTab::fill_form(const Json& record) {
    // No entries means create_tab has not run, and then the choice boxes are null as well. This
    // lets refresh_tab be called before the page is built.
    if (entries_.empty()) return;
    for (const auto& [field, edit] : entries_) edit->setText(to_qstring(core::text_of(record, field)));
    // Currency and language fall back to "RSD" and "srpski" when the record lacks them, so both
    // boxes have a choice.
    choose(valuta_combo_, to_qstring(core::text_of(record, fields::VALUTA, core::DEFAULT_CURRENCY)));
    choose(jezik_combo_, to_qstring(core::text_of(record, fields::JEZIK, kDefaultLanguage)));
}

// Needs the widgets create_tab made; the boxes are used without a null check. Text is passed on as
// typed, since trimming and refusing belong to merge_company_form.
CompanyForm PodaciFirmeTab::read_form() const {
    CompanyForm form{.entries = {}, .valuta = to_std_string(valuta_combo_->currentText()),
                     .jezik = to_std_string(jezik_combo_->currentText())};
    for (const auto& [field, edit] : entries_) form.entries.set(field, to_std_string(edit->text()));
    return form;
}

void PodaciFirmeTab::refresh_tab() {
    read_record_when_never_read(context_);
    // Overwrites whatever was typed but not saved.
    fill_form(load_podaci_firme(*context_.sets));
}

void PodaciFirmeTab::sacuvaj_podatke() {
    // The form is merged into the held record, so the set is freshened first to carry along what
    // another workstation stored in fields this form does not show.
    context_.fresh({core::DataSetId::podaci_firme});
    const auto saved = core::commit(*context_.sets, masterdata::sacuvaj_podatke, read_form());
    if (!saved) {
        dialogs_->error(prevod("greska", "Error"),
                        failure_text(saved.refused ? saved.error() : company_not_saved(saved.error())));
        return;
    }
    dialogs_->info(prevod("uspeh", "Uspeh"), prevod("podaci_sacuvani"));
    i18n::osvezi_jezik();
    if (context_.refresh_all) context_.refresh_all();
    // Both warnings can follow one save, each in its own box, after the other pages were
    // refreshed. They report on a record that is already stored and do not undo it.
    if (saved.shown.jezik) dialogs_->warning(prevod("upozorenje", "Upozorenje"), prevod("upozorenje_jezik"));
    if (saved.shown.valuta)
        dialogs_->warning(prevod("upozorenje", "Upozorenje"),
                          to_qstring(i18n::format_prevod("upozorenje_valuta", Json{{"valuta", *saved.shown.valuta}})));
}

void PodaciFirmeTab::resetuj_podatke() {
    // Asked first because the reset discards every stored field, including those this page does
    // not show.
    if (!dialogs_->ask_yes_no(prevod("potvrda", "Potvrda"), prevod("potvrda_reset"))) return;
    const auto reset = core::commit(*context_.sets, masterdata::resetuj_podatke, CompanyReset{});
    if (!reset) {
        // The reset operation has no refusal of its own, so a failure here is worded as one of the
        // store.
        dialogs_->error(prevod("greska", "Error"), failure_text(company_not_saved(reset.error())));
        return;
    }
    // Filled directly instead of relying on refresh_all, which may be unset.
    fill_form(get_podaci_firme());
    dialogs_->info(prevod("uspeh", "Uspeh"), prevod("podaci_resetovani"));
    i18n::osvezi_jezik();
    if (context_.refresh_all) context_.refresh_all();
}

void PodaciFirmeTab::primeni_temu() {
    const QString tema = tema_combo_->currentText().trimmed();
    if (tema.isEmpty()) return;
    try {
        // Written before the switch, so the choice is kept for the next start even when the
        // running program cannot change its look.
        core::get_config().set_ui_theme(to_std_string(tema));
    } catch (const std::exception&) {
        // The running program can still switch.
    }
    bool applied = false;
    try {
        // A root window with a style object switches through that object. Otherwise a temporary
        // style over the application does it. With neither, applied stays false.
        auto* root = qobject_cast<vlx::ui::RootWindow*>(context_.root);
        if (root && root->style_object()) {
            applied = root->style_object()->theme_use(tema);
        } else if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            vlx::ui::ThemeStyle style(app);
            applied = style.theme_use(tema);
        }
    } catch (const std::exception&) {
        // An exception while switching counts as not applied, so the user gets the restart message
        // instead of an error.
        applied = false;
    }
    if (applied) {
        dialogs_->info(prevod("uspeh", "Uspeh"),
                       to_qstring(i18n::format_prevod("tema_primenjena", Json{{"tema", to_std_string(tema)}})));
    } else {
        dialogs_->info(prevod("informacija", "Informacija"),
                       prevod("tema_snimljena_restart",
                              "Tema je sačuvana; potpuno će se primeniti posle ponovnog pokretanja aplikacije."));
    }
}

}  // namespace vlx::masterdata
