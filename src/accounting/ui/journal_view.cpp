// The journal sub-tab: the draft document, the entry form, the journal
// grid with its search, and the postings, updates and deletions.
#include "accounting/ui/journal_view.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include "accounting/accounting_fields.h"
#include "accounting/accounting_numbers.h"
#include "accounting/accounting_operations.h"
#include "accounting/accounting_tab.h"
#include "accounting/journal_search.h"
#include "accounting/posting_helpers.h"
#include "accounting/reference_lists.h"
#include "accounting/ui/dashboard_view.h"
#include "accounting/ui/view_support.h"
#include "core/json.h"
#include "core/text.h"
#include "i18n/jezici.h"
#include "system/activity_log.h"
#include "ui/dialogs.h"
#include "ui/responsive_utils.h"
#include "ui/shown_windows.h"

namespace vlx::accounting {

using namespace views;

namespace {


// Shows a draft document, an entry form, the journal grid and a search field, and turns button
// clicks into committed operations on the held journal. The form is read as plain text, handed to
// an operation through core::commit, and the grids are brought up to date once the result is
// stored. The journal grid keeps ids and places rather than finished texts: shown_ records which
// member of the journal each row stands for and the journal version they were drawn from. Redraws
// first try to patch the rows from the changes since that version. update_id_ decides whether the
// main button posts or updates.
constexpr const char* DEFAULT_CURRENCY = "RSD";

// The combo boxes of the form are editable, so currentText is whatever stands in the edit field,
// including text that matches no entry of the list.
std::string text_of(const QComboBox* c) { return to_std_string(c->currentText()); }

void log_entry(std::string_view tip, std::string_view opis, const Json& details = Json::object()) {
    system::add_log_to_system(tip, opis, details);
}

// The line a redraw of the grid logs; an edit or a deletion writes it with
// its change, so that the click writes one transaction.
constexpr std::string_view REFRESHED = ops::JOURNAL_REDRAWN;

QString failure_text(const core::Failure& f) { return to_qstring(f.text()); }

}  // namespace

// The view does not own its model, so the callers give the models a parent of their own. Columns
// beyond the end of widths keep the default width of the header.
QTableView* make_table(QWidget* parent, QAbstractItemModel* model, const std::vector<int>& widths) {
    auto* table = new QTableView(parent);
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    for (std::size_t c = 0; c < widths.size(); ++c) table->setColumnWidth(static_cast<int>(c), widths[c]);
    return table;
}

// ---- view --------------------------------------------------------------------

JournalView::JournalView(AccountingTab& tab, QWidget* parent) : QWidget(parent), tab_(tab) {
    // The build steps come before the two refreshes, which write into the models and combo boxes
    // made here. Their order is also the order of the boxes on the page. shown_ is still null at
    // the first refresh, so that one draws the whole journal.
    auto* outer = new QVBoxLayout(this);
    auto* header = new QLabel(prevod("journal_entries"), this);
    header->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 12pt;"));
    outer->addWidget(header);
    QWidget* body = ui::add_scrolled_body(outer, this);
    auto* layout = new QVBoxLayout(body);
    build_draft_table(body, layout);
    build_entry_form(body, layout);
    build_journal_table(body, layout);
    build_search(body, layout);
    refresh_knjizenje();
    // A draft kept from before the page was locked shows again.
    refresh_draft_tree();
}

void JournalView::build_draft_table(QWidget* body, QVBoxLayout* layout) {
    auto* draft_box = new QGroupBox(prevod("current_entry", "Trenutni Nalog"), body);
    auto* draft_layout = new QVBoxLayout(draft_box);
    draft_model_ = new RowsModel({QStringLiteral("#"), prevod("konto"), prevod("subjekt"), prevod("opis"),
                                  prevod("duguje"), prevod("potrazuje")},
                                 this);
    draft_grid_ = make_table(draft_box, draft_model_, {40, 100, 100, 200, 100, 100});
    draft_grid_->setMinimumHeight(4 * 24 + 30);
    // A double click selects the row before this runs, and delete_draft_entry works on the
    // selection. The line goes without a question, unlike in clear_draft_entries.
    connect(draft_grid_, &QTableView::doubleClicked, this, [this] { delete_draft_entry(); });
    auto* del = new QShortcut(QKeySequence(Qt::Key_Delete), draft_grid_);
    // The key works only while the draft grid itself has the focus. With the default window-wide
    // context, Delete pressed elsewhere on the page, such as in a form field, could take out a
    // draft line.
    del->setContext(Qt::WidgetShortcut);
    connect(del, &QShortcut::activated, this, [this] { delete_draft_entry(); });
    draft_layout->addWidget(draft_grid_);
    layout->addWidget(draft_box);
}

void JournalView::build_entry_form(QWidget* body, QVBoxLayout* layout) {
    auto* form_box = new QGroupBox(prevod("entry_form"), body);
    auto* form = new QGridLayout(form_box);
    build_form_fields(form_box, form);
    build_form_buttons(form_box, form);
    layout->addWidget(form_box);
}

void JournalView::build_form_fields(QGroupBox* form_box, QGridLayout* form) {
    // Both helpers take the member pointer by reference, so an entry of the table below creates
    // the widget, stores it in its member and places it in the form at once. Braced lists are
    // evaluated left to right, so the fields are created in reading order, which Qt also uses as
    // the default tab order.
    auto line = [&](QLineEdit*& field) { field = new QLineEdit(form_box); return field; };
    auto combo = [&](QComboBox*& field) {
        field = new QComboBox(form_box);
        field->setEditable(true);
        return field;
    };
    // Each key serves as translation key of the label and as object name of the field. A field
    // takes two grid columns, label then input: kurs, at r = 2 and c = 3, has its label in column
    // 6 and its input in column 7.
    const std::vector<std::vector<std::pair<const char*, QWidget*>>> rows = {
        {{"datum", line(datum_)}, {"broj_dokumenta", line(broj_)}, {"opis", line(opis_)}},
        {{"cost_center", combo(cost_center_)}, {"konto", combo(konto_)}, {"subjekt", combo(subjekt_)}},
        {{"duguje", line(duguje_)}, {"potrazuje", line(potrazuje_)}, {"valuta", line(valuta_)}, {"kurs", line(kurs_)}},
    };
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
            const auto& [key, widget] = rows[r][c];
            widget->setObjectName(QString::fromUtf8(key));
            form->addWidget(new QLabel(prevod(key) + QStringLiteral(":"), form_box), r, 2 * c);
            form->addWidget(widget, r, 2 * c + 1);
        }
    valuta_->setText(QString::fromUtf8(DEFAULT_CURRENCY));
    kurs_->setText(QStringLiteral("1.0"));
    namespace longest = vlx::ui::longest;
    // clear_form makes the same calls with the same lengths, so a changed length belongs in both
    // places.
    vlx::ui::takes_up_to(datum_, longest::date());
    vlx::ui::takes_up_to(broj_, longest::text(15));
    vlx::ui::takes_up_to(opis_, longest::text(30));
    vlx::ui::takes_up_to(cost_center_, longest::text(15));
    vlx::ui::takes_up_to(konto_, longest::text(10));
    vlx::ui::takes_up_to(subjekt_, longest::text(25));
    for (QLineEdit* number : {duguje_, potrazuje_, kurs_}) vlx::ui::takes_up_to(number, longest::number());
    vlx::ui::takes_up_to(valuta_, longest::text(5));
    // textActivated comes only when the user picks an entry, while editTextChanged below comes at
    // any change of the text, also when code sets it. In both handlers an empty result leaves the
    // description as it is.
    connect(konto_, &QComboBox::textActivated, this, [this](const QString& text) {
        if (auto d = posting::on_account_selected(to_std_string(text), text_of(opis_))) opis_->setText(to_qstring(*d));
    });
    connect(konto_, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (auto d = posting::on_account_changed(tab_.data().kontni_okvir_data(), to_std_string(text), text_of(opis_)))
            opis_->setText(to_qstring(*d));
    });
}

void JournalView::build_form_buttons(QGroupBox* form_box, QGridLayout* form) {
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto button = [&](const QString& text, const char* name, auto handler) {
        auto* b = new QPushButton(text, form_box);
        b->setObjectName(QString::fromUtf8(name));
        connect(b, &QPushButton::clicked, this, handler);
        buttons->addWidget(b);
        return b;
    };
    auto* add = button(prevod("add", "ADD"), "add", [this] { add_draft_entry(); });
    add->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 10pt; padding: 6px 10px;"));
    // The choice is made at the click, not when the button is built, so one button serves both
    // modes. The id is passed as a reference into update_id_ itself, which matters to
    // azuriraj_knjizenje.
    post_ = button(prevod("knjizi"), "knjizi", [this] {
        if (update_id_) azuriraj_knjizenje(*update_id_);
        else knjizi_dokument();
    });
    // Wide enough for both of its texts, so the row of buttons stays where
    // it is when an edit begins or ends.
    post_->setText(prevod("azuriraj", "Ažuriraj"));
    // The size hint follows the current text, so the update text has to be set before measuring
    // and the posting text put back after. With hints of 90 and 70 pixels the button stays at
    // least 90 wide in both modes.
    const int update_width = post_->sizeHint().width();
    post_->setText(prevod("knjizi"));
    post_->setMinimumWidth(std::max(update_width, post_->sizeHint().width()));
    button(prevod("izmeni_dugme"), "izmeni", [this] { izmeni_knjizenje(); });
    button(prevod("obrisi"), "obrisi", [this] { obrisi_knjizenje(); });
    button(prevod("refresh_validate"), "refresh_validate", [this] { refresh_and_validate_knjizenje(); });
    button(prevod("clear_draft", "Obriši Draft"), "clear_draft", [this] { clear_draft_entries(); });
    buttons->addStretch();
    // Row 3 is the first one below the three rows of fields, and the span of 8 covers the four
    // label and input pairs of the widest row.
    form->addLayout(buttons, 3, 0, 1, 8);
}

void JournalView::build_journal_table(QWidget* body, QVBoxLayout* layout) {
    auto* grid_box = new QGroupBox(prevod("journal_details"), body);
    auto* grid_layout = new QVBoxLayout(grid_box);
    // The headings stand in the order of the Column enum, and the widths below follow the same
    // order. A new column needs its enum value, heading, width and cell at the same position,
    // since obrisi_knjizenje reads a cell by its enum value. A heading left out would leave a null
    // pointer at the end of the array.
    static const char* headings[column_count] = {
        "id_transakcije", "datum",    "broj_dokumenta", "opis",          "cost_center",
        "konto",          "subjekt",  "duguje",         "potrazuje",     "klasa",
        "podklasa",       "tip_izvestaja", "medjunarodni_naziv", "standard", "saldo"};
    QStringList heads;
    for (const char* h : headings) heads << prevod(h);
    grid_model_ = new RowsModel(heads, this);
    grid_ = make_table(grid_box, grid_model_, {120, 90, 100, 150, 100, 90, 100, 90, 90, 100, 120, 120, 150, 80, 90});
    grid_->setMinimumHeight(15 * 24);
    connect(grid_, &QTableView::doubleClicked, this, [this] { izmeni_knjizenje(); });
    grid_layout->addWidget(grid_);
    layout->addWidget(grid_box, 1);
}

void JournalView::build_search(QWidget* body, QVBoxLayout* layout) {
    auto* search_box = new QGroupBox(prevod("pametna_pretraga"), body);
    auto* search_row = new QHBoxLayout(search_box);
    search_row->addWidget(new QLabel(prevod("pretraga") + QStringLiteral(":"), search_box));
    search_ = new QLineEdit(search_box);
    search_->setMinimumWidth(30 * 8);
    vlx::ui::takes_up_to(search_, vlx::ui::longest::text(30));
    // The search runs again at each change of the text, also when reset_knjizenje_search clears
    // the field. Return and the button repeat it for a text that has not changed.
    connect(search_, &QLineEdit::textChanged, this, [this] { search_knjizenje(); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { search_knjizenje(); });
    search_row->addWidget(search_);
    auto* find = new QPushButton(prevod("pretrazi"), search_box);
    connect(find, &QPushButton::clicked, this, [this] { search_knjizenje(); });
    auto* reset = new QPushButton(prevod("resetuj"), search_box);
    reset->setObjectName(QStringLiteral("resetuj"));
    connect(reset, &QPushButton::clicked, this, [this] { reset_knjizenje_search(); });
    search_row->addWidget(find);
    search_row->addWidget(reset);
    search_row->addStretch();
    layout->addWidget(search_box);
}

// The texts are handed over as typed, amounts and rate included. Nothing is converted or checked
// here; the operations that receive the form can refuse it.
journal::EntryForm JournalView::read_form() const {
    return {.datum = text_of(datum_),
            .broj_dokumenta = text_of(broj_),
            .opis = text_of(opis_),
            .cost_center = text_of(cost_center_),
            .konto = text_of(konto_),
            .subjekt = text_of(subjekt_),
            .duguje = text_of(duguje_),
            .potrazuje = text_of(potrazuje_),
            .valuta = text_of(valuta_),
            .kurs = text_of(kurs_)};
}

// The combo boxes get their text through setEditText, so a value that is no longer among the
// choices still shows. Setting konto_ fires its editTextChanged handler, which then finds the
// description of the given form already in opis_.
void JournalView::set_form(const journal::EntryForm& f) {
    datum_->setText(to_qstring(f.datum));
    broj_->setText(to_qstring(f.broj_dokumenta));
    opis_->setText(to_qstring(f.opis));
    cost_center_->setEditText(to_qstring(f.cost_center));
    konto_->setEditText(to_qstring(f.konto));
    subjekt_->setEditText(to_qstring(f.subjekt));
    duguje_->setText(to_qstring(f.duguje));
    potrazuje_->setText(to_qstring(f.potrazuje));
    valuta_->setText(to_qstring(f.valuta));
    kurs_->setText(to_qstring(f.kurs));
}

// Currency and rate go back to their starting values instead of becoming empty. Update mode is not
// left here: azuriraj_knjizenje calls leave_update_mode for that.
void JournalView::clear_form() {
    for (QLineEdit* e : {datum_, broj_, opis_, duguje_, potrazuje_}) e->clear();
    for (QComboBox* c : {cost_center_, konto_, subjekt_}) c->setEditText(QString());
    valuta_->setText(QString::fromUtf8(DEFAULT_CURRENCY));
    kurs_->setText(QStringLiteral("1.0"));
    namespace longest = vlx::ui::longest;
    vlx::ui::takes_up_to(datum_, longest::date());
    vlx::ui::takes_up_to(broj_, longest::text(15));
    vlx::ui::takes_up_to(opis_, longest::text(30));
    vlx::ui::takes_up_to(cost_center_, longest::text(15));
    vlx::ui::takes_up_to(konto_, longest::text(10));
    vlx::ui::takes_up_to(subjekt_, longest::text(25));
    for (QLineEdit* number : {duguje_, potrazuje_, kurs_}) vlx::ui::takes_up_to(number, longest::number());
    vlx::ui::takes_up_to(valuta_, longest::text(5));
}

// Gives no id when the journal is not an object, when the place lies past its end, or when one of
// the two amounts cannot be read. Only the last case can be logged.
std::optional<QString> JournalView::readable_line(std::size_t place, bool log_failures) const {
    const Json& journal = tab_.data().knjizenja_data();
    if (!journal.is_object() || place >= journal.size()) return std::nullopt;
    const auto& [id, entry] = core::member_at(journal, place);
    const auto debit = amount_as_number(entry, line::duguje);
    // A failed debit is carried over into credit, so the one check below covers both amounts and
    // the log names the first that failed. The credit is not read at all in that case.
    const auto credit = debit ? amount_as_number(entry, line::potrazuje) : debit;
    if (!credit) {
        if (log_failures) log_entry("Upozorenje", "Error processing journal entry " + id + ": " + credit.error().text());
        return std::nullopt;
    }
    return to_qstring(id);
}

std::vector<QString> JournalView::take_readable(const std::vector<std::size_t>& places, bool log_failures) {
    // Lines whose amounts cannot be read are left out (and said) now; the
    // texts of the others are made when the grid shows them, from the held
    // journal while it is still the one drawn.
    std::vector<QString> keys;
    keys.reserve(places.size());
    for (const std::size_t place : places) {
        auto key = readable_line(place, log_failures);
        if (!key) continue;
        shown_->places.push_back(place);
        keys.push_back(std::move(*key));
    }
    return keys;
}

void JournalView::draw(const std::vector<std::size_t>& places, bool log_failures, bool whole) {
    const core::LoadedSets& sets = tab_.data().sets();
    // A fresh object is made before take_readable, which appends to it. The row maker of an
    // earlier draw holds its own shared pointer, so it never sees the new places. The version is
    // taken now, so that later changes can be told from what was drawn.
    shown_ = std::make_shared<core::ShownPlaces>(
        core::ShownPlaces{DataSetId::accounting_knjizenja, {}, core::version_of(sets, DataSetId::accounting_knjizenja), whole});
    auto keys = take_readable(places, log_failures);
    // The maker shares shown_ with the view, so when follow_changes or take_out_row moves the
    // version or the places, the existing rows use the new values without a new maker. While the
    // versions differ, a place could point at another line, so the row stays empty.
    grid_model_->set_rows_made(std::move(keys), [shown = shown_, &sets](std::size_t r) -> QStringList {
        if (core::version_of(sets, DataSetId::accounting_knjizenja) != shown->version) return {};  // replaced: drawn again soon
        const Json& journal = sets.get(DataSetId::accounting_knjizenja);
        const auto& members = journal.get_ref<const Json::object_t&>();
        const std::size_t place = shown->places[r];
        // Guards the iterator arithmetic below, which would run past the members if the place were
        // no longer there.
        if (place >= members.size()) return {};
        const auto& [id, entry] = *(members.begin() + static_cast<std::ptrdiff_t>(place));
        const auto row = journal::journal_row(id, entry);
        return row ? ui::cells_of(*row) : QStringList();
    });
}

// Builds one map from id to place, so that finding the rows takes a single pass over the journal
// instead of one for each id. The map's views point into the journal's own keys and stay valid
// because nothing changes the journal during the call. The rows follow the order of ids, and an id
// the journal does not hold is skipped.
void JournalView::draw(const std::vector<std::string>& ids, bool log_failures) {
    const Json& journal = tab_.data().knjizenja_data();
    std::unordered_map<std::string_view, std::size_t> place_of;
    if (journal.is_object()) {
        const auto& members = journal.get_ref<const Json::object_t&>();
        place_of.reserve(members.size());
        for (std::size_t i = 0; i < members.size(); ++i) place_of.emplace((members.begin() + static_cast<std::ptrdiff_t>(i))->first, i);
    }
    std::vector<std::size_t> places;
    places.reserve(ids.size());
    for (const auto& id : ids)
        if (const auto at = place_of.find(id); at != place_of.end()) places.push_back(at->second);
    draw(places, log_failures, false);
}

// Lists the places 0 to n-1 in rising order, as the whole flag promises; row_of_place and
// follow_changes search them by halves because of it. A journal that is not an object gives an
// empty grid.
void JournalView::draw_whole() {
    const Json& journal = tab_.data().knjizenja_data();
    std::vector<std::size_t> places(journal.is_object() ? journal.size() : 0);
    for (std::size_t place = 0; place < places.size(); ++place) places[place] = place;
    draw(places, true, true);
}

// Row and place differ once an unreadable line is left out: with places 0, 2, 3, place 2 is row 1
// and place 1 has no row. A search result may stand in any order, so it is walked from the start.
// shown_ must not be null.
std::optional<std::size_t> JournalView::row_of_place(std::size_t place) const {
    const auto& places = shown_->places;
    if (shown_->whole) {
        const auto at = std::lower_bound(places.begin(), places.end(), place);
        if (at != places.end() && *at == place) return static_cast<std::size_t>(at - places.begin());
        return std::nullopt;
    }
    const auto at = std::find(places.begin(), places.end(), place);
    if (at == places.end()) return std::nullopt;
    return static_cast<std::size_t>(at - places.begin());
}

bool JournalView::follow_changes() {
    // Nothing has been drawn yet, or search_knjizenje has dropped the result of an ended search.
    // Both need a full draw.
    if (!shown_) return false;
    const core::LoadedSets& sets = tab_.data().sets();
    const auto changes = core::changed_since(sets, DataSetId::accounting_knjizenja, shown_->version);
    const Json& journal = tab_.data().knjizenja_data();
    // A journal that has become shorter cannot be followed, because the places after the missing
    // line have shifted: 5 lines before and 4 now means a redraw. The checks come before any
    // change, so a false result leaves the grid and shown_ untouched.
    if (!changes || !journal.is_object() || changes->size_before > journal.size()) return false;
    // The rows keep their places from here on: the maker reads the journal as it is now.
    shown_->version = core::version_of(sets, DataSetId::accounting_knjizenja);
    auto& places = shown_->places;
    for (const std::size_t place : changes->replaced) {
        auto key = readable_line(place, true);
        if (const auto row = row_of_place(place)) {
            const int r = static_cast<int>(*row);
            if (key) {
                grid_model_->remake_row(r, std::move(*key));
            } else {
                // The line no longer reads, so its row goes. The place is erased in the callback
                // given to the model, which keeps rows and places changing as one step.
                grid_model_->remove_rows(r, 1, [&] { places.erase(places.begin() + r); });
            }
        } else if (key && shown_->whole) {
            // A line that did not read before and reads now takes its place.
            const auto at = std::lower_bound(places.begin(), places.end(), place);
            const int r = static_cast<int>(at - places.begin());
            grid_model_->insert_rows_made(r, {std::move(*key)}, [&] { places.insert(places.begin() + r, place); });
        }
    }
    // Lines posted since: the whole journal shows them after the others; a
    // search result stays as it was drawn.
    if (shown_->whole) {
        std::vector<std::size_t> added;
        // With 10 lines before and 12 now, places 10 and 11 are added. They are higher than the
        // places of the earlier lines, so appending keeps the order that the binary search needs.
        for (std::size_t place = changes->size_before; place < journal.size(); ++place) added.push_back(place);
        grid_model_->append_rows_made(take_readable(added, true));
    }
    return true;
}

// Spares a full redraw after a single deletion. The version must be exactly one past the drawn
// one, the journal one line shorter, and the row must still stand for the same place. If the last
// line was deleted, its place equals the new size and there is no member left to compare the id
// with. A false result changes nothing, so the caller can redraw.
bool JournalView::take_out_row(std::size_t row, std::size_t place, const std::string& id, std::uint64_t drawn,
                               std::size_t size_before) {
    const core::LoadedSets& sets = tab_.data().sets();
    const Json& journal = tab_.data().knjizenja_data();
    // Only when the deletion is the one change since the grid was drawn:
    // the held journal replaced once, one line shorter, that line gone.
    if (!shown_ || shown_->version != drawn || core::version_of(sets, DataSetId::accounting_knjizenja) != drawn + 1 ||
        !journal.is_object() || journal.size() + 1 != size_before || row >= shown_->places.size() ||
        shown_->places[row] != place || (place < journal.size() && core::member_at(journal, place).first == id))
        return false;
    // Until the row goes the grid is still the one drawn before the deletion.
    grid_model_->remove_rows(static_cast<int>(row), 1, [&] {
        // The version moves in the same callback as the places. Moved earlier, the row maker would
        // read the shortened journal through the old places and show the wrong lines.
        shown_->version = core::version_of(sets, DataSetId::accounting_knjizenja);
        auto& places = shown_->places;
        places.erase(places.begin() + static_cast<std::ptrdiff_t>(row));
        // Lines after the deleted one have moved up by one: deleting place 3 from 0, 2, 3, 5
        // leaves 0, 2, 4. All places are visited, not just those below the row, because a search
        // result need not be in journal order.
        for (std::size_t& p : places)
            if (p > place) --p;
    });
    return true;
}

void JournalView::refresh_knjizenje() {
    redraw_knjizenje();
    log_entry("Sistem", REFRESHED);
}

void JournalView::redraw_knjizenje() {
    // What changed in place since the grid was drawn changes only its rows;
    // a journal replaced otherwise is drawn anew.
    if (!follow_changes()) draw_whole();
    // The choices are checked whichever way the grid was drawn, since they depend on other sets
    // than the journal.
    _refresh_knjizenje_comboboxes();
}

void JournalView::_refresh_knjizenje_comboboxes() {
    // A posting moves the journal only: the choices stay as they are.
    if (!choice_sets_.moved(tab_.data().sets())) return;
    // Clearing an editable box also wipes its text, and the first item added to an empty box
    // becomes the current one. The typed text is therefore saved first and put back last, so a
    // refresh does not disturb a half-filled form, even when the field was empty.
    auto refill = [](QComboBox* box, const std::vector<std::string>& entries) {
        const QString typed = box->currentText();
        box->clear();
        for (const auto& e : entries) box->addItem(to_qstring(e));
        box->setEditText(typed);
    };
    const auto& sets = tab_.data();
    refill(cost_center_, cost_center_names(sets.cost_centers_data()));
    std::vector<std::string> accounts;
    if (sets.kontni_okvir_data().is_object())
        for (const auto& [number, account] : sets.kontni_okvir_data().items()) accounts.push_back(number);
    // Refilling konto_ changes its text several times, and each change would run the
    // editTextChanged handler, which may rewrite the description. The other two boxes have no such
    // handler. The blocker lasts until the method returns.
    const QSignalBlocker quiet(konto_);
    refill(konto_, accounts);
    refill(subjekt_, journal::journal_subject_names(sets.subjects_data()));
}

const std::vector<journal::DraftLine>& JournalView::draft() const { return tab_.draft_entries(); }

// The rows are made anew from the whole draft. This has to follow each change to the draft,
// because delete_draft_entry uses the row number as the index of the line to erase.
void JournalView::refresh_draft_tree() {
    std::vector<RowsModel::Row> rows;
    for (const auto& r : journal::draft_rows(tab_.draft_entries())) rows.push_back({ui::cells_of(r), {}});
    draft_model_->set_rows(std::move(rows));
}

void JournalView::add_draft_entry() {
    auto line = journal::add_draft_entry(read_form());
    if (!line) {
        tab_.dialogs().error(prevod("greska"), failure_text(line.error()));
        return;
    }
    tab_.draft_entries().push_back(std::move(*line));
    refresh_draft_tree();
    // Date, document number, description, currency and rate stay, so the next line of the same
    // document needs only its account, its amounts and, where used, a subject and cost center.
    // After a refused line the method has already returned and the form is unchanged.
    for (QLineEdit* e : {duguje_, potrazuje_}) e->clear();
    for (QComboBox* c : {konto_, subjekt_, cost_center_}) c->setEditText(QString());
    konto_->setFocus();
}

void JournalView::delete_draft_entry() {
    const auto rows = draft_grid_->selectionModel() ? draft_grid_->selectionModel()->selectedRows() : QModelIndexList();
    if (rows.isEmpty()) return;
    const auto position = static_cast<std::size_t>(rows.front().row());
    // Keeps the erase within the draft if the grid shows more rows than the draft holds.
    if (position >= tab_.draft_entries().size()) return;
    tab_.draft_entries().erase(tab_.draft_entries().begin() + static_cast<std::ptrdiff_t>(position));
    refresh_draft_tree();
}

void JournalView::clear_draft_entries() {
    if (tab_.draft_entries().empty()) return;
    if (!tab_.dialogs().ask_yes_no(prevod("potvrda"), prevod("da_li_zelite_da_obrisete_sve_redove_iz_drafta"))) return;
    tab_.draft_entries().clear();
    refresh_draft_tree();
}

// As soon as the draft has a line, the draft is what gets posted and the contents of the form are
// not. The form alone is posted only when the draft is empty.
void JournalView::knjizi_dokument() {
    if (tab_.draft_entries().empty()) knjizi_single_entry();
    else knjizi_draft_entries();
}

void JournalView::show_refusal(const core::Failure& failure) {
    tab_.dialogs().error(prevod("greska"), failure_text(failure));
}

void JournalView::knjizi_single_entry() {
    // A document number drawn for the posting shows in its field from now
    // on, whatever the posting ends in.
    const core::Context& ctx = tab_.data().sets().context();
    const auto form =
            journal::numbered_entry(read_form(), [&ctx] { return posting::generate_document_number(ctx); });
    // Written back before the commit, so that after a refusal the next attempt reads the same
    // number from the field.
    broj_->setText(to_qstring(form.broj_dokumenta));
    const auto posted = core::commit(tab_.data().sets(), ops::post_single_entry, form);
    // On failure the method stops here with the form still filled, so the user can correct it and
    // post again.
    if (!tab_.stored(posted, "greska_pri_knjizenju", [this](const core::Failure& f) { show_refusal(f); })) return;
    tab_.refresh_all_accounting_tabs();
    clear_form();
    if (tab_.dashboard()) tab_.dashboard()->refresh_activity();
    tab_.dialogs().info(prevod("uspeh"), prevod("enterprise_dokument_uspesno_knjizen"));
}

void JournalView::knjizi_draft_entries() {
    const auto posted = core::commit(tab_.data().sets(), ops::post_draft, tab_.draft_entries());
    if (!tab_.stored(posted, "greska_pri_knjizenju", [this](const core::Failure& f) { show_refusal(f); })) return;
    // The count comes from the result of the commit, not from the draft, which is emptied on the
    // next line. The draft is cleared only after the posting was stored, so a refused document
    // keeps its lines.
    const std::size_t count = posted.shown.ids.size();
    tab_.draft_entries().clear();
    refresh_draft_tree();
    clear_form();
    tab_.refresh_all_accounting_tabs();
    if (tab_.dashboard()) tab_.dashboard()->refresh_activity();
    tab_.dialogs().info(prevod("uspeh"), prevod("enterprise_dokument_uspesno_knjizen") + QStringLiteral("\n") +
                                             QString::number(count) + QStringLiteral(" ") + prevod("redova"));
}

// The id is read from the row's user data rather than from the first column's text, because the
// cells of a row can be empty while the journal is newer than the grid.
std::optional<std::string> JournalView::selected_id() const {
    const auto rows = grid_->selectionModel() ? grid_->selectionModel()->selectedRows() : QModelIndexList();
    if (rows.isEmpty()) return std::nullopt;
    return to_std_string(grid_model_->data(rows.front(), Qt::UserRole).toString());
}

void JournalView::izmeni_knjizenje() {
    const auto id = selected_id();
    if (!id) {
        tab_.dialogs().warning(prevod("upozorenje"), prevod("izaberite_knjizenje_za_izmenu"));
        return;
    }
    // Found by the held journal's index of its keys, not by a walk.
    const auto place = core::place_of_key(tab_.data().sets(), DataSetId::accounting_knjizenja, *id);
    // The selected line may be gone from the held journal; the form and the mode then stay as they
    // were.
    if (!place) return;
    set_form(journal::form_of_line(core::member_at(tab_.data().knjizenja_data(), *place).second));
    // The id is copied, so selecting another row afterwards does not change which line the update
    // goes to. Nothing is stored until the main button is pressed.
    update_id_ = *id;
    post_->setText(prevod("azuriraj", "Ažuriraj"));
}

void JournalView::leave_update_mode() {
    update_id_.reset();
    post_->setText(prevod("knjizi"));
}

// When called from the button, transaction_id refers to the string inside update_id_. It must not
// be read after leave_update_mode, which destroys that string. A refused update returns before the
// form is cleared, so the edit stays open for another try.
void JournalView::azuriraj_knjizenje(const std::string& transaction_id) {
    const auto updated = core::commit(tab_.data().sets(), ops::update_line,
                                      ops::LineUpdate{.transaction_id = transaction_id, .form = read_form()});
    if (!tab_.stored(updated, "greska_pri_azuriranju", [this](const core::Failure& f) { show_refusal(f); })) return;
    redraw_knjizenje();
    clear_form();
    leave_update_mode();
    tab_.dialogs().info(prevod("uspeh"), prevod("knjizenje_uspesno_azurirano"));
}

void JournalView::obrisi_knjizenje() {
    const auto id = selected_id();
    if (!id) {
        tab_.dialogs().warning(prevod("upozorenje"), prevod("izaberite_knjizenje_za_brisanje"));
        return;
    }
    const auto rows = grid_->selectionModel()->selectedRows();
    // Here opis is the column from the enum, not the text field opis_. The cell's text goes into
    // the question and also into the deletion itself.
    const QString shown = grid_model_->index(rows.front().row(), opis).data().toString();
    if (!tab_.dialogs().ask_yes_no(prevod("potvrda"), prevod("da_li_ste_sigurni_da_zelite_da_obrisete_knjizenje") +
                                                          QStringLiteral(": ") + shown + QStringLiteral("?")))
        return;
    const auto row = static_cast<std::size_t>(rows.front().row());
    // Version, place and size are taken before the commit, because afterwards the journal is
    // already shorter and its version has moved. The zeros used when nothing is drawn do no harm:
    // take_out_row checks shown_ and the row itself.
    const std::uint64_t drawn = shown_ ? shown_->version : 0;
    const std::size_t place = shown_ && row < shown_->places.size() ? shown_->places[row] : 0;
    const std::size_t size_before = tab_.data().knjizenja_data().size();
    const auto deleted = core::commit(tab_.data().sets(), ops::delete_line,
                                      ops::LineDeletion{.transaction_id = *id, .shown = to_std_string(shown)});
    if (!tab_.stored(deleted, "greska_pri_brisanju_knjizenja", [this](const core::Failure& f) { show_refusal(f); }))
        return;
    // The deleted line's row goes; the grid is drawn anew when more changed.
    if (take_out_row(row, place, *id, drawn, size_before)) _refresh_knjizenje_comboboxes();
    else redraw_knjizenje();
    tab_.dialogs().info(prevod("uspeh"), prevod("knjizenje_uspesno_obrisano"));
}

// The validation only reads the held sets, and its outcome does not decide whether the redraw
// takes place.
void JournalView::refresh_and_validate_knjizenje() {
    const auto& sets = tab_.data();
    const auto box = posting::validiraj_podatke_knjizenje(
        posting::validate_accounting_data(sets.knjizenja_data(), sets.kontni_okvir_data()));
    if (box.error) tab_.dialogs().error(prevod(box.title_key), to_qstring(box.text));
    else tab_.dialogs().info(prevod(box.title_key), to_qstring(box.text));
    refresh_knjizenje();
    tab_.dialogs().info(prevod("uspeh"), prevod("data_refreshed_and_validated"));
}

void JournalView::search_knjizenje() {
    const std::string query = to_std_string(search_->text().trimmed());
    if (query.empty()) {
        // Without this, follow_changes would treat the search result as a current grid and keep
        // its few rows. With the whole journal already shown, the grid can be patched instead.
        if (shown_ && !shown_->whole) shown_.reset();  // the search ends: every line is drawn
        refresh_knjizenje();
        return;
    }
    // Unreadable lines are not logged here, since this runs at each keystroke and would repeat the
    // same warnings. They are still left out, so the count logged below is that of the rows shown,
    // not of the ids found.
    draw(search::search_knjizenje(tab_.data().knjizenja_data(), query), false);
    log_entry("Sistem", "Journal search: " + std::to_string(grid_model_->rowCount()) + " results found");
}

void JournalView::reset_knjizenje_search() {
    // If the field held text, clearing it already runs search_knjizenje, which ends the search and
    // draws all lines. If it was empty no signal comes, and the refresh below does the work alone.
    search_->clear();
    refresh_knjizenje();
}

}  // namespace vlx::accounting
