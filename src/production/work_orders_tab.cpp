// The work-orders page over production/work_orders.h and
// production/production_run.h: its form, list, menu, status moves, run,
// reports and PDF, each change stored through core::commit.
#include "production/work_orders_tab.h"

#include <QComboBox>
#include <QDate>
#include <QMouseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "core/loaded_sets.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "core/utils_storage.h"
#include "i18n/jezici.h"
#include "masterdata/product_refs.h"
#include "production/bom.h"
#include "production/ui/work_orders_model.h"
#include "ui/choices.h"
#include "ui/dialogs.h"
#include "ui/notebook.h"
#include "ui/shown_windows.h"
#include "ui/busy_cursor.h"
#include "ui/export_with_progress.h"
#include "ui/progress_dialog.h"
#include "ui/status_indicators.h"
#include "ui/status_line.h"

namespace vlx::production {

using core::DataSetId;
using core::MessageKind;
using vlx::i18n::format_prevod;
using vlx::i18n::prevod;

namespace {

// Record texts are std::string and Qt texts are QString; both converters go through UTF-8, so
// letters outside ASCII survive the trip from a field to a record and back.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& text) { return text.toStdString(); }

// The local calendar date in the form the date fields hold. addDays carries over month and year
// ends, so today(7) is a valid date on any day.
QString today(int plus_days = 0) { return QDate::currentDate().addDays(plus_days).toString("yyyy-MM-dd"); }

// Translation keys, not stored values: the priority combo shows their translations, and read_form
// hands on the text shown.
constexpr const char* kPriorityKeys[] = {"low", "medium", "high", "critical"};
// These go into the status combo untranslated, so its text can be stored as it stands and compared
// with the wo:: constants.
constexpr std::string_view kStatuses[] = {wo::PLANNED, wo::IN_PROGRESS, wo::COMPLETED, wo::CANCELLED};

// A line edit sized for width_chars average characters of its own font, with the same number given
// to its length limit. The name becomes the Qt object name, by which the field can be found
// without its label.
QLineEdit* entry(QWidget* parent, const char* name, int width_chars, const QString& text = {}) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(e->fontMetrics().averageCharWidth() * width_chars);
    vlx::ui::takes_up_to(e, vlx::ui::longest::text(width_chars));
    return e;
}

// Only an editable combo gets a text limit; the text of a fixed one can only be one of its items,
// or empty when none is chosen.
QComboBox* combo(QWidget* parent, const char* name, int width_chars, bool editable) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(editable);
    c->setMinimumContentsLength(width_chars);
    if (editable) vlx::ui::takes_up_to(c, vlx::ui::longest::text(width_chars));
    return c;
}

// A field's label: its key's text and ":".
QLabel* label(QWidget* parent, const char* key, const char* fallback = nullptr) {
    // A null fallback must not reach prevod, so the one-argument form is called when no fallback
    // was given.
    return new QLabel((fallback ? prevod(key, fallback) : prevod(key)) + ":", parent);
}

// Only a missing field gives the "n_a" text. A field that is present goes through text_of, even
// when its value is empty.
QString field_or_na(const Json& order, std::string_view field) {
    if (!order.contains(std::string(field))) return prevod("n_a");
    return q(core::text_of(order, field));
}

// A whole number from `low` to `high` as typed, else nothing.
std::optional<long long> whole_in_range(const QString& text, long long low, long long high) {
    // toLongLong clears `ok` for an empty text, for letters, for a fraction such as "2.5" and for
    // a number too large for the type. With low 1 and high 40, " 12 " gives 12, while "0" and "41"
    // give nothing.
    bool ok = false;
    const long long n = text.trimmed().toLongLong(&ok);
    if (!ok || n < low || n > high) return std::nullopt;
    return n;
}

}  // namespace

// dialogs_ takes its pointer from own_dialogs_, which must therefore be declared first in the
// class: members are initialised in order of declaration, not in the order written here.
WorkOrdersTab::WorkOrdersTab(const vlx::ui::PageContext& context)
    : context_(context),
      own_dialogs_(std::make_unique<vlx::ui::WidgetDialogs>(context.root)),
      dialogs_(own_dialogs_.get()) {}

WorkOrdersTab::~WorkOrdersTab() = default;

QString WorkOrdersTab::title() const { return prevod("work_orders"); }

// The steps capture `this`, so they may run only while the page exists. The first step already
// refreshes the dropdowns; the second then rebuilds them only if their sets have moved again.
std::vector<vlx::ui::RefreshStep> WorkOrdersTab::refresh_steps() {
    return {{"refresh_work_orders", [this] { refresh_work_orders(); }},
            {"refresh_dropdowns", [this] { refresh_dropdowns(); }}};
}

// Both accessors return references into the loaded sets, not copies. Use the result at once: after
// a commit or a fresh, a reference or a pointer from find_order may no longer belong to the
// current data.
const Json& WorkOrdersTab::orders() const { return context_.sets->last_good(DataSetId::work_orders); }
const Json& WorkOrdersTab::boms() const { return context_.sets->last_good(DataSetId::bom); }

// The order matters: the form and the table take page_ as their parent, and first_fill writes into
// the number field and may draw the table, so both have to exist by then.
void WorkOrdersTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = new QWidget();
    notebook->addTab(page_, title());
    auto* main = new QVBoxLayout(page_);
    build_form(main);
    build_table(main);
    first_fill(notebook);
}

// Each row builder appends its own layout to `fl`, so the order of these calls is the order of the
// rows on the screen, with the message label between the notes and the buttons.
void WorkOrdersTab::build_form(QVBoxLayout* main) {
    auto* form = new QGroupBox(prevod("upravljanje_radnim_nalozima"), page_);
    auto* fl = new QVBoxLayout(form);
    fl->setContentsMargins(10, 10, 10, 10);
    main->addWidget(form);
    main->setContentsMargins(10, 5, 10, 5);
    build_order_row(form, fl);
    build_dates_row(form, fl);
    build_priority_row(form, fl);
    build_notes_row(form, fl);
    build_status(form, fl);
    build_buttons(form, fl);
}

void WorkOrdersTab::build_order_row(QGroupBox* form, QVBoxLayout* fl) {
    auto* row1 = new QHBoxLayout();
    fl->addLayout(row1);
    row1->addWidget(label(form, "broj_naloga"));
    row1->addWidget(broj_ = entry(form, "broj_naloga", 20));
    row1->addWidget(label(form, "proizvod"));
    row1->addWidget(proizvod_ = combo(form, "proizvod", 40, true));
    // `activated` fires when the user picks an item, not when code sets the text. Code that
    // changes the product has to call update_bom_options itself, as izmeni_work_order and
    // refresh_dropdowns do.
    connect(proizvod_, &QComboBox::activated, this, [this] { update_bom_options(); });
    row1->addWidget(label(form, "verzija"));
    row1->addWidget(verzija_ = entry(form, "verzija", 10, "1.0"));
    row1->addWidget(label(form, "bom", "BOM"));
    // Not editable, so read_form can only send one of the option labels or, with nothing chosen,
    // an empty text.
    row1->addWidget(bom_ = combo(form, "bom", 25, false));
    row1->addStretch(1);
}

void WorkOrdersTab::build_dates_row(QGroupBox* form, QVBoxLayout* fl) {
    auto* row2 = new QHBoxLayout();
    fl->addLayout(row2);
    row2->addWidget(label(form, "kolicina"));
    row2->addWidget(kolicina_ = entry(form, "kolicina", 15));
    // The quantity stays plain text in the form. Whether it is a whole number above 0 is decided
    // when the order is added or updated.
    vlx::ui::takes_up_to(kolicina_, vlx::ui::longest::number());
    row2->addWidget(label(form, "datum_pocetka"));
    // The starting dates, today and seven days on, are repeated in ocisti_polja; a change of the
    // defaults has to be made in both places.
    row2->addWidget(datum_pocetka_ = entry(form, "datum_pocetka", 15, today()));
    row2->addWidget(label(form, "rok_zavrsetka"));
    row2->addWidget(rok_ = entry(form, "rok_zavrsetka", 15, today(7)));
    row2->addStretch(1);
}

void WorkOrdersTab::build_priority_row(QGroupBox* form, QVBoxLayout* fl) {
    auto* row3 = new QHBoxLayout();
    fl->addLayout(row3);
    row3->addWidget(label(form, "prioritet"));
    row3->addWidget(prioritet_ = combo(form, "prioritet", 15, false));
    for (const char* key : kPriorityKeys) prioritet_->addItem(prevod(key));
    // Needed because a combo selects the first item added to it, which would leave "low" as the
    // default.
    prioritet_->setCurrentText(prevod("medium"));
    row3->addWidget(label(form, "status"));
    row3->addWidget(status_combo_ = combo(form, "status_combo", 15, false));
    // The first item added becomes the current one, so a new form starts at "Planned" with no
    // further call.
    for (auto st : kStatuses) status_combo_->addItem(q(std::string(st)));
    row3->addStretch(1);
}

void WorkOrdersTab::build_notes_row(QGroupBox* form, QVBoxLayout* fl) {
    auto* row4 = new QHBoxLayout();
    fl->addLayout(row4);
    row4->addWidget(label(form, "napomene"));
    row4->addWidget(napomene_ = entry(form, "napomene", 60));
    row4->addStretch(1);
}

// The label has two writers: status_line_ puts messages there and toggle_report puts a whole
// report there. The clear function given to the status line keeps the clearing of a message from
// wiping a report that is switched on.
void WorkOrdersTab::build_status(QGroupBox* form, QVBoxLayout* fl) {
    status_ = new QLabel(form);
    status_->setObjectName("status");
    status_->setWordWrap(true);
    fl->addWidget(status_);
    status_line_.attach(status_);
    status_line_.set_clear([this] { clear_message_if_no_report(); });
}

void WorkOrdersTab::build_buttons(QGroupBox* form, QVBoxLayout* fl) {
    auto* buttons = new QHBoxLayout();
    fl->addLayout(buttons);
    // Builds one button whose key gives both the text and the object name. The name stays when the
    // caption changes later, as it does for the add, edit and report buttons, and that is why the
    // button is returned.
    const auto button = [&](const char* key, std::function<void()> action) {
        auto* b = new QPushButton(prevod(key), form);
        b->setObjectName(QString::fromLatin1(key));
        connect(b, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
        buttons->addWidget(b);
        return b;
    };
    // The add and edit buttons have two roles each, chosen from edit_mode_ at the moment of the
    // click. Their captions are set separately, in izmeni_work_order and reset_edit_mode, and have
    // to change together with the flag.
    add_button_ = button("dodaj_radni_nalog", [this] { edit_mode_ ? azuriraj_work_order() : dodaj_work_order(); });
    edit_button_ = button("izmeni_nalog", [this] { edit_mode_ ? odustani_od_izmene() : izmeni_work_order(); });
    summary_button_ = button("izvestaji", [this] { prikazi_izvestaje(); });
    efficiency_button_ = button("efikasnost", [this] { prikazi_efikasnost(); });
    productivity_button_ = button("produktivnost", [this] { prikazi_produktivnost(); });
    button("obrisi_nalog", [this] { obrisi_work_order(); });
    button("zapocni_proizvodnju", [this] { zapocni_proizvodnju(); });
    button("osvezi_podatke", [this] { refresh_work_orders(); });
    button("zavrsi_proizvodnju", [this] { zavrsi_proizvodnju(); });
    button("osvezi", [this] { refresh_work_orders(); });
    button("izvezi_pdf", [this] { export_work_orders_pdf(); });
    buttons->addStretch(1);
}

// Whole-row, single selection is what selected_row relies on: it takes the first selected row as
// the user's choice. Cell editing is off, so a double click is free to open the order in the form.
void WorkOrdersTab::build_table(QVBoxLayout* main) {
    model_ = new WorkOrdersModel(this);
    table_ = new QTableView(page_);
    table_->setObjectName("work_orders");
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse events of a table arrive at its viewport, so the filter has to be installed there; on
    // the table itself it would not see the clicks on rows.
    table_->viewport()->installEventFilter(this);
    // One width per column, in model order. If the model gains a column and no width is added
    // here, the missing element is 0 and the column gets no width.
    const int widths[WorkOrdersModel::broj_kolona] = {150, 200, 80, 100, 120, 120, 100, 120, 200};
    for (int c = 0; c < WorkOrdersModel::broj_kolona; ++c) table_->setColumnWidth(c, widths[c]);
    // Without a selected row a double click does nothing, where izmeni_work_order alone would show
    // its "choose an order" warning.
    connect(table_, &QTableView::doubleClicked, this, [this] {
        if (selected_row()) izmeni_work_order();
    });
    // For a scroll area such as a table the signal gives the position in viewport coordinates.
    // Mapping it through the table instead would shift the menu by the size of the headers.
    connect(table_, &QTableView::customContextMenuRequested, this,
            [this](const QPoint& pos) { on_right_click_work_order(table_->viewport()->mapToGlobal(pos)); });
    main->addWidget(table_, 1);
}

// The number is set at once from the orders already held. The full refresh goes through
// first_show_, and until that has run, refresh_work_orders and refresh_dropdowns return early.
void WorkOrdersTab::first_fill(vlx::ui::Notebook* notebook) {
    broj_->setText(q(generate_next_wo_number()));
    first_show_.fill(context_, notebook, page_, [this] { refresh_work_orders(); });
}

void WorkOrdersTab::clear_message_if_no_report() {
    if (status_ && report_ == WorkOrderReport::none) status_->clear();
}

// Fresh sets come first because the dropdowns and the table are drawn from them. The stock is
// among them although it is not shown here: adding an order checks it as held. Callers show their
// own message after this call, since the last step gets the same status label.
void WorkOrdersTab::refresh_work_orders() {
    if (first_show_.pending()) return;  // drawn when first shown
    // Orders saved elsewhere since the last read come in first.
    context_.fresh({DataSetId::work_orders, DataSetId::bom, DataSetId::cenovnik, DataSetId::gotovi_proizvodi,
                    DataSetId::zalihe});
    refresh_dropdowns();
    if (model_) model_->set_orders(orders());
    vlx::ui::say_whether_read(status_, *context_.sets, {DataSetId::work_orders, DataSetId::bom});
}

void WorkOrdersTab::refresh_dropdowns() {
    if (!proizvod_ || first_show_.pending()) return;
    // Built again only after one of the sets the lists come from was
    // replaced (the page's own refresh also runs this).
    if (!choice_sets_.moved(*context_.sets)) return;
    const auto values = masterdata::build_product_values(context_.sets->get(DataSetId::cenovnik),
                                                         context_.sets->get(DataSetId::gotovi_proizvodi));
    QStringList choices;
    for (const auto& v : values) choices << q(v);
    // What the user has typed is saved before the list is replaced and put back afterwards, so a
    // refresh in the middle of filling the form does not lose the product.
    const QString typed = proizvod_->currentText();
    ui::set_choices(proizvod_, choices);
    proizvod_->setEditText(typed);
    // Setting the edit text does not fire `activated`, so the BOM list is brought up to date by
    // hand, and only when a product is given.
    if (!typed.trimmed().isEmpty()) update_bom_options();
}

// Rebuilds the BOM list for the product now in the form. The selection is worked out from a wanted
// `bom_id` and from the label chosen before, which has to be read before clear() removes it.
void WorkOrdersTab::update_bom_options(const std::string& bom_id) {
    if (!bom_ || !proizvod_) return;
    const std::string keep = s(bom_->currentText());
    const auto options = bom_options(boms(), s(proizvod_->currentText()));
    bom_->clear();
    for (const auto& o : options) bom_->addItem(q(o));
    const auto chosen = chosen_bom_option(options, bom_id, keep);
    // The index is set even when nothing was chosen, because addItem has already made the first
    // option current. With -1 the text is empty, and adding an order is refused until the user
    // picks a BOM.
    bom_->setCurrentIndex(chosen ? static_cast<int>(*chosen) : -1);
}

// The namespace is needed: inside the class the plain name finds this member, not the free
// function that takes the orders.
std::string WorkOrdersTab::generate_next_wo_number() const { return production::generate_next_wo_number(orders()); }

// Takes the texts as they stand, without trimming or checking. The checks belong to the functions
// that core::commit runs.
WorkOrderForm WorkOrdersTab::read_form() const {
    return WorkOrderForm{.wo_number = s(broj_->text()),
                         .proizvod = s(proizvod_->currentText()),
                         .version = s(verzija_->text()),
                         .bom = s(bom_->currentText()),
                         .kolicina = s(kolicina_->text()),
                         .start_date = s(datum_pocetka_->text()),
                         .due_date = s(rok_->text()),
                         .priority = s(prioritet_->currentText()),
                         .status = s(status_combo_->currentText()),
                         .notes = s(napomene_->text())};
}

// The next number is counted from the orders held at this moment, so after an add this must run
// after the commit. If WO-000007 was the highest and WO-000008 has just been added, the field
// shows WO-000009; run earlier, it would offer WO-000008 again.
void WorkOrdersTab::ocisti_polja() {
    broj_->setText(q(generate_next_wo_number()));
    proizvod_->setEditText({});
    proizvod_->setCurrentIndex(-1);
    verzija_->setText("1.0");
    kolicina_->clear();
    datum_pocetka_->setText(today());
    rok_->setText(today(7));
    prioritet_->setCurrentText(prevod("medium"));
    status_combo_->setCurrentText(q(std::string(wo::PLANNED)));
    napomene_->clear();
}

// The flag, the id and the two captions are reset together. If one were left out, a button would
// say one thing and do another, or an old id would stay behind.
void WorkOrdersTab::reset_edit_mode() {
    edit_mode_ = false;
    current_edit_id_.clear();
    add_button_->setText(prevod("dodaj_radni_nalog"));
    edit_button_->setText(prevod("izmeni_nalog"));
}

// Shows the reason of a refused commit and tells the caller whether to go on. A caller that gets
// false just returns, as the user has already been told.
bool WorkOrdersTab::stored(const core::Status& ran) {
    if (!ran) status_line_.show_message(q(ran.error().text()), MessageKind::error);
    return ran.ok();
}

// Returns copies of the cell texts, so the number stays usable after a refresh has redrawn the
// table. The status is the one last drawn and may be older than the stored one, which is why the
// status moves check it again inside the commit.
std::optional<WorkOrdersTab::SelectedRow> WorkOrdersTab::selected_row() const {
    if (!table_ || !table_->selectionModel()) return std::nullopt;
    const auto rows = table_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    const int r = rows.front().row();
    const auto cell = [&](int column) { return s(model_->index(r, column).data().toString()); };
    return SelectedRow{cell(WorkOrdersModel::broj), cell(WorkOrdersModel::proizvod), cell(WorkOrdersModel::status)};
}

// Refused input leaves the form as typed, so the user can correct it and press again.
void WorkOrdersTab::dodaj_work_order() {
    const WorkOrderForm form = read_form();
    const auto added = core::commit(*context_.sets, production::dodaj_work_order, form);
    if (!stored(added.status)) return;
    // The refresh of all pages is used when the context offers one; otherwise only this page is
    // redrawn.
    if (context_.refresh_all)
        context_.refresh_all();
    else
        refresh_work_orders();
    // Clearing comes after the refresh, so the next number counts the new order. The message comes
    // last and takes its number from the commit's result, since the form's own number may have
    // been empty.
    ocisti_polja();
    status_line_.show_message(q(format_prevod("radni_nalog_dodat", {{"wo_number", added.shown.wo_number}})),
                              MessageKind::success);
}

void WorkOrdersTab::izmeni_work_order() {
    const auto row = selected_row();
    if (!row) {
        status_line_.show_message(prevod("izaberite_nalog_za_izmenu"), MessageKind::warning);
        return;
    }
    // The pointer leads into the held orders and stays good here because nothing below commits or
    // reads the sets anew. If the row's order is no longer held, nothing happens and the form
    // stays as it was.
    const Json* order = find_order(orders(), row->wo_number);
    if (!order) return;
    broj_->setText(q(core::text_of(*order, wo::WO_NUMBER)));
    proizvod_->setEditText(q(core::text_of(*order, wo::PRODUCT)));
    verzija_->setText(q(core::text_of(*order, wo::VERSION)));
    kolicina_->setText(q(core::text_of(*order, wo::PRODUCTION_QTY)));
    datum_pocetka_->setText(q(core::text_of(*order, wo::START_DATE)));
    rok_->setText(q(core::text_of(*order, wo::DUE_DATE)));
    prioritet_->setCurrentText(q(core::text_of(*order, wo::PRIORITY)));
    status_combo_->setCurrentText(q(core::text_of(*order, wo::STATUS)));
    napomene_->setText(q(core::text_of(*order, wo::NOTES)));
    edit_mode_ = true;
    // The id is kept, not the number, because the user may change the number in the form and the
    // update still has to find the order.
    current_edit_id_ = core::text_of(*order, wo::ID);
    // Must follow the setting of the product, from which the options are built. The order's own
    // BOM id is passed so that its BOM is preferred over the label left from an earlier choice.
    update_bom_options(core::text_of(*order, wo::BOM_ID));
    // Set on buttons already shown: their tags go as the start-up walk took them.
    add_button_->setText(vlx::ui::shown_text("[SAVE] " + prevod("sacuvaj_izmenu")));
    edit_button_->setText(vlx::ui::shown_text("[ERROR] " + prevod("odustani")));
}

void WorkOrdersTab::azuriraj_work_order() {
    if (!edit_mode_) {
        status_line_.show_message(prevod("nije_u_edit_modu"), MessageKind::error);
        return;
    }
    // The id is read before reset_edit_mode clears it. The function called inside the commit is
    // the free one of the same name, hence the namespace.
    const auto ran = core::commit(*context_.sets, production::azuriraj_work_order,
                                  WorkOrderUpdate{.id = current_edit_id_, .form = read_form()});
    if (!ran) {
        // The missing BOM choice is the one refusal shown in a dialog box; the others go to the
        // status line. In both cases edit mode and the typed values stay, so the user can correct
        // and save again.
        if (ran.error().key == "odaberite_bom_pre_cuvanja")
            dialogs_->error(prevod("greska"), q(ran.error().text()));
        else
            status_line_.show_message(q(ran.error().text()), MessageKind::error);
        return;
    }
    // The refresh comes before the clearing so that the next free number takes an edited number
    // into account.
    refresh_work_orders();
    ocisti_polja();
    reset_edit_mode();
    status_line_.show_message(prevod("radni_nalog_azuriran"), MessageKind::success);
}

// Nothing was stored while editing, so giving up needs only the form and the buttons put back.
void WorkOrdersTab::odustani_od_izmene() {
    ocisti_polja();
    reset_edit_mode();
}

// The question is asked before the commit, and a "no" leaves everything untouched. The commit
// removes by number, so several orders with the same number would all go; the product is passed
// only for the log entry.
void WorkOrdersTab::obrisi_work_order() {
    const auto row = selected_row();
    if (!row) {
        status_line_.show_message(prevod("izaberite_nalog_za_brisanje"), MessageKind::warning);
        return;
    }
    const QString question = prevod("da_li_ste_sigurni_da_zelite_da_obrisete") + " " + prevod("radni_nalog") + " '" +
                             q(row->wo_number) + "'?";
    if (!dialogs_->ask_yes_no(prevod("potvrda"), question)) return;
    const bool deleted = stored(core::commit(*context_.sets, production::obrisi_work_order,
                                             WorkOrderChoice{.wo_number = row->wo_number, .product = row->product})
                                        .status);
    if (!deleted) return;
    refresh_work_orders();
    if (context_.refresh_all) context_.refresh_all();
    status_line_.show_message(q(format_prevod("radni_nalog_obrisan", {{"wo_number", row->wo_number}})),
                              MessageKind::success);
}

// The common path of the three status changes. The caller supplies the text for no selection, the
// function to commit and a builder for the success text; a refusal by `move` is shown by stored()
// and nothing is redrawn.
void WorkOrdersTab::move_status(const QString& none_selected, const StatusMove& move,
                                const std::function<QString(const std::string& wo_number)>& done) {
    const auto row = selected_row();
    if (!row) {
        status_line_.show_message(none_selected, MessageKind::warning);
        return;
    }
    const bool moved = stored(
            core::commit(*context_.sets, move, WorkOrderChoice{.wo_number = row->wo_number, .product = row->product})
                    .status);
    if (!moved) return;
    refresh_work_orders();
    status_line_.show_message(done(row->wo_number), MessageKind::success);
}

void WorkOrdersTab::zapocni_proizvodnju() {
    const auto row = selected_row();
    // A wrong status is caught here to be shown as a warning, since a refusal coming back through
    // stored() is shown as an error. With no row selected the check is passed over and move_status
    // shows the text for that case.
    if (row && row->status != wo::PLANNED) {
        status_line_.show_message(prevod("mozete_zapoceti_samo_planirane"), MessageKind::warning);
        return;
    }
    move_status(prevod("izaberite_nalog_za_zapocinjanje"), &production::zapocni_proizvodnju,
                [](const std::string& wo_number) {
                    return q(format_prevod("proizvodnja_zapoceta_za_nalog", {{"wo_number", wo_number}}));
                });
}

// The menu's way to start an order. Unlike the button's, it commits zapocni_work_order, which
// writes no log entry.
void WorkOrdersTab::start_production() {
    move_status(prevod("izaberite_nalog_za_start"), &production::zapocni_work_order,
                [](const std::string& wo_number) { return prevod("proizvodnja_zapoceta") + q(wo_number); });
}

// Only the status and the cancellation date change; no stock moves. The commit refuses an order
// that is not in progress, even if the table still shows it so.
void WorkOrdersTab::cancel_production() {
    move_status(prevod("izaberite_nalog_za_otkazivanje"), &production::otkazi_work_order,
                [](const std::string& wo_number) { return prevod("proizvodnja_otkazana") + q(wo_number); });
}

void WorkOrdersTab::show_work_order_details() {
    const auto row = selected_row();
    if (!row) {
        status_line_.show_message(prevod("izaberite_nalog_za_detalje"), MessageKind::warning);
        return;
    }
    const Json* order = find_order(orders(), row->wo_number);
    if (!order) return;
    const QString title = prevod("detalji_radnog_naloga");
    QString text = title + " " + q(row->wo_number) + ":\n\n";
    // Each line ends with a line break, so after the last field one is left over; chop(1) below
    // takes it off.
    const auto line = [&](const char* key, std::string_view field) {
        text += prevod(key) + ": " + field_or_na(*order, field) + "\n";
    };
    line("proizvod", wo::PRODUCT);
    line("verzija", wo::VERSION);
    line("kolicina", wo::PRODUCTION_QTY);
    line("status", wo::STATUS);
    // The real start, written when production began, not the planned START_DATE of the form. An
    // order cancelled before it was finished has no completion date and shows the "n_a" text in
    // the next line.
    line("datum_pocetka", wo::STARTED_DATE);
    line("datum_zavrsetka", wo::COMPLETED_DATE);
    line("napomene", wo::NOTES);
    text.chop(1);
    dialogs_->info(title, text);
}

// Returns the smaller quantity the user agrees to, or nothing when the offer is declined or the
// entry cancelled. With an order of 100 and material for 40, "0", "41" and "abc" bring the prompt
// back, while "40" is returned. The offer needs max_units of at least 1, or no entry could be
// accepted.
std::optional<long long> WorkOrdersTab::ask_smaller_run(const SmallerRunOffer& offer) {
    QStringList details;
    for (const auto& m : offer.short_materials)
        details << q(format_prevod("nedostaje_stavka", {{"name", m.materijal},
                                                       {"potrebno", core::format_two_decimals(m.potrebno)},
                                                       {"dostupno", core::format_two_decimals(m.dostupno)}}));
    const std::string max_units = std::to_string(offer.max_units);
    const QString question = q(format_prevod("manja_kolicina_pitanje", {{"order_qty", std::to_string(offer.order_qty)},
                                                                        {"max_units", max_units},
                                                                        {"detalji", s(details.join("\n"))}}));
    if (!dialogs_->ask_yes_no(prevod("potvrda"), question)) return std::nullopt;
    const QString prompt = q(format_prevod("unesite_kolicinu_za_zavrsetak", {{"max_units", max_units}}));
    // Asked again until the number lies within the offer, or the user cancels.
    while (true) {
        const auto typed = dialogs_->ask_text(prevod("kolicina"), prompt);
        if (!typed) return std::nullopt;
        if (const auto n = whole_in_range(*typed, 1, offer.max_units)) return n;
    }
}

// run_message_kind decides where a failure appears. Warnings and status errors share a branch
// because failure.kind already tells the status line which of the two it is; `none` shows nothing.
void WorkOrdersTab::show_run_failure(const core::Failure& failure) {
    switch (run_message_kind(failure)) {
        case RunMessage::none:
            return;
        case RunMessage::warning:
        case RunMessage::status_error:
            status_line_.show_message(q(failure.text()), failure.kind);
            return;
        case RunMessage::error_box:
            dialogs_->error(prevod("error"), q(failure.text()));
            return;
    }
}

void WorkOrdersTab::zavrsi_proizvodnju() {
    const auto row = selected_row();
    if (!row) {
        status_line_.show_message(prevod("izaberite_nalog_za_zavrsavanje"), MessageKind::warning);
        return;
    }
    // Checked on the drawn row before anything is read or asked, so a planned or closed order gets
    // its warning at once.
    if (row->status != wo::IN_PROGRESS) {
        status_line_.show_message(prevod("mozete_zavrsiti_samo_u_toku"), MessageKind::warning);
        return;
    }
    // The run works on the stored state, and never over a set it could not read.
    core::LoadedSets& sets = *context_.sets;
    const std::vector<DataSetId> read = {DataSetId::zalihe, DataSetId::cenovnik, DataSetId::gotovi_proizvodi};
    // The sets are read again before read_ok is asked, so the answer concerns the current data.
    // The loop then stops at the first of the three sets that failed, before any question is put
    // to the user, and names the reason.
    context_.fresh({DataSetId::zalihe, DataSetId::cenovnik, DataSetId::gotovi_proizvodi, DataSetId::work_orders,
                    DataSetId::bom});
    for (const DataSetId id : read) {
        if (!sets.read_ok(id)) {
            const core::Failure unread{"podaci_za_zavrsetak_nisu_procitani", Json{{"e", core::set_not_read_reason(id)}},
                                       "The stock, the price list or the finished goods could not be read ({e}); "
                                       "nothing was changed."};
            dialogs_->error(prevod("error"), q(unread.text()));
            return;
        }
    }
    // Asked before the finish is computed, so no dialog waits inside a commit.
    const AskSmallerRun ask = [this](const SmallerRunOffer& offer) { return ask_smaller_run(offer); };
    // The call may come back to `ask` for a smaller quantity. The callback captures `this` and is
    // a local here, so it serves only during this call.
    const auto ran = finish_asking_first(sets, FinishForm{.wo_number = row->wo_number}, ask);
    if (!ran) {
        show_run_failure(ran.error());  // a store's refusal too, in an error box
        return;
    }
    const RunShown& run = ran.shown;
    // By now the run is stored. The box only tells the user that the batch was priced at 0.00;
    // closing it undoes nothing.
    if (run.price_missing)
        dialogs_->warning(prevod("upozorenje"),
                          prevod("price_not_found_using_zero", "Price not found in price list; using 0.00 for this batch.") +
                                  "\n\n" + q(run.product + " (" + run.sifra_proizvoda + ")"));
    // Finishing changes more than the orders, so the other pages are refreshed too when the
    // context allows. The success message follows so that the refresh does not write over it.
    refresh_work_orders();
    if (context_.refresh_all) context_.refresh_all();
    status_line_.show_message(q(format_prevod("proizvodnja_zavrsena_za_nalog", {{"wo_number", row->wo_number}})),
                              MessageKind::success);
}

// Builds the menu for the selected row, or returns null when there is none. The caller has to show
// it and dispose of it; the parent is only a widget that outlives the call.
QMenu* WorkOrdersTab::build_context_menu() {
    const auto row = selected_row();
    if (!row) return nullptr;
    auto* menu = new QMenu(context_.root ? context_.root : page_);
    // Entries take a pointer to a member function without arguments, so each one runs the same
    // method that a button or another caller would. The key serves as object name here as well.
    const auto add = [&](const char* key, const char* fallback, void (WorkOrdersTab::*action)()) {
        QAction* a = menu->addAction(prevod(key, fallback));
        a->setObjectName(QString::fromLatin1(key));
        connect(a, &QAction::triggered, this, [this, action] { (this->*action)(); });
    };
    // The status decides the first entries: start for planned, finish or cancel for one in
    // progress, details for a closed one. An order with another status gets only edit and delete.
    if (row->status == wo::PLANNED) {
        add("zapocni_proizvodnju", "Start production", &WorkOrdersTab::start_production);
    } else if (row->status == wo::IN_PROGRESS) {
        add("zavrsi_proizvodnju", "Finish production", &WorkOrdersTab::zavrsi_proizvodnju);
        add("otkazi_proizvodnju", "Cancel production", &WorkOrdersTab::cancel_production);
    } else if (row->status == wo::COMPLETED || row->status == wo::CANCELLED) {
        add("prikazi_detalje", "Show details", &WorkOrdersTab::show_work_order_details);
    }
    menu->addSeparator();
    add("izmeni_radni_nalog", "Edit work order", &WorkOrdersTab::izmeni_work_order);
    add("obrisi_radni_nalog", "Delete work order", &WorkOrdersTab::obrisi_work_order);
    return menu;
}

// Swallows right-button presses on the rows, so a right click does not move the selection and the
// menu acts on the row already selected, not on the one under the pointer. The menu still opens,
// as its request is a separate event. A fast second press arrives as a double click and is held
// back too, or it could open the edit form.
bool WorkOrdersTab::eventFilter(QObject* watched, QEvent* event) {
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    // The cast is reached only after `press` is true, and both of those event types are mouse
    // events.
    if (table_ && watched == table_->viewport() && press &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        return true;
    return QObject::eventFilter(watched, event);
}

// exec returns only after the menu has closed, and the chosen action runs inside it, dialogs
// included. The menu is therefore disposed of afterwards, through the event loop.
void WorkOrdersTab::on_right_click_work_order(const QPoint& global_pos) {
    QMenu* menu = build_context_menu();
    if (!menu) return;
    menu->exec(global_pos);
    menu->deleteLater();
}

// With no orders the method returns before report_ changes, so the buttons keep their marks. The
// text of the warning depends on the button pressed.
void WorkOrdersTab::toggle_report(WorkOrderReport pressed) {
    if (!orders().is_array() || orders().empty()) {
        const char* key = pressed == WorkOrderReport::summary      ? "nema_radnih_naloga_za_izvestaj"
                          : pressed == WorkOrderReport::efficiency ? "nema_podataka_za_efikasnost"
                                                                   : "nema_podataka_za_produktivnost";
        status_line_.show_message(prevod(key), MessageKind::warning);
        return;
    }
    // The free function of the same name works out the new state from the current one and the
    // button pressed; `none` means that no report is shown.
    report_ = production::toggle_report(report_, pressed);
    struct Button {
        WorkOrderReport report;
        QPushButton* button;
        const char* tag;
        const char* key;
    };
    // All three captions are rewritten each time, not just the pressed one, so moving from one
    // report to another also removes the mark from the old button.
    for (const Button& b : {Button{WorkOrderReport::summary, summary_button_, "[DATA] ", "izvestaji"},
                            Button{WorkOrderReport::efficiency, efficiency_button_, "[FAST] ", "efikasnost"},
                            Button{WorkOrderReport::productivity, productivity_button_, "[CHART] ", "produktivnost"}})
        b.button->setText(b.tag + prevod(b.key) + (report_ == b.report ? QStringLiteral(" 🔴") : QString()));
    if (report_ == WorkOrderReport::none) {
        status_->clear();
        return;
    }
    const std::string when = report_time_now();
    const std::string text = report_ == WorkOrderReport::summary      ? summary_report(orders(), when)
                             : report_ == WorkOrderReport::efficiency ? efficiency_report(orders(), when)
                                                                      : productivity_report(orders(), when);
    status_->setText(q(text));
    status_->setStyleSheet("color: blue;");
}

void WorkOrdersTab::prikazi_izvestaje() { toggle_report(WorkOrderReport::summary); }
void WorkOrdersTab::prikazi_efikasnost() { toggle_report(WorkOrderReport::efficiency); }
void WorkOrdersTab::prikazi_produktivnost() { toggle_report(WorkOrderReport::productivity); }

void WorkOrdersTab::export_work_orders_pdf() {
    if (!orders().is_array() || orders().empty()) {
        status_line_.show_message(prevod("nema_radnih_naloga_za_izvoz"), MessageKind::warning);
        return;
    }
    vlx::ui::Export how;
    // sender() is the clicked button only while its click is being handled. Called in another way
    // it is null, the cast gives null, and the export has no widget to refer to.
    how.widget = qobject_cast<QWidget*>(sender());
    how.progress_title = prevod("napredak_pdf_radnih_naloga");
    how.told = vlx::ui::ExportTold::on_status_line(status_line_);
    // The callbacks only turn a result into text; where it is shown was settled by `told` above.
    how.failed = [](const core::Failure& failure) {
        return q(format_prevod("greska_pri_izvozu_pdf", {{"e", failure.text()}}));
    };
    how.done = [](const QString& written) { return q(format_prevod("pdf_sacuvan_putanja", {{"filename", s(written)}})); };
    // The writer is called with the chosen path and reads the orders and the company data at that
    // moment, not when the button was pressed. Its captures are by reference, so it must not be
    // kept after this call returns.
    vlx::ui::export_with_progress(how, *dialogs_,
                                  {.title = prevod("save_work_orders_pdf"), .filter = prevod("pdf_files") + " (*.pdf)"},
                                  [&](const QString& path, const core::Progress& progress) {
                                      return production::export_work_orders_pdf(
                                              orders(), context_.sets->get(DataSetId::podaci_firme), s(path),
                                              report_time_now(), progress);
                                  });
}

}  // namespace vlx::production
