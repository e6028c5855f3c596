// The log page. It reads the log row by row with the rows' ids, so a log it
// could not read is shown empty and never written over, a row that does not
// read is counted and kept, and a deletion removes exactly the chosen rows.
// Older entries are stored in the current shape, and the whole log deleted
// with the record of it, through the owner of the loaded sets, one
// operation each. Its own entries go through the activity log's append.
#include "system/logovi_tab.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>

#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "system/activity_log.h"
#include "core/config_manager.h"
#include "core/database_check.h"
#include "core/text.h"
#include "i18n/jezici.h"
#include "ui/dialogs.h"
#include "ui/notebook.h"
#include "ui/shown_windows.h"
#include "ui/busy_cursor.h"
#include "ui/first_show.h"

using namespace vlx::core;

namespace vlx::system {
namespace {

using vlx::i18n::get_prevod;
using vlx::i18n::prevod;

// Both parts name the one place of the deletion password in the configuration. potvrdi_sifru reads
// it there and postavi_sifru stores it there; under another section or key an existing password
// would count as not set, and the page would let a new one be chosen.
constexpr const char* kSection = "LOGGING";
constexpr const char* kPasswordKey = "log_delete_password";

// Width of a date field in digits. A day such as 2025-03-01 takes ten, which leaves two to spare.
constexpr int kEntryChars = 12;
constexpr int kChoiceChars = 15;
constexpr int kTableRows = 15;
// Pixels per column, in the order of the cells red_tabele returns. Widths, captions and cells are
// matched by index alone, so a column that moves has to move in all three.
constexpr std::array<int, logovi::BROJ_KOLONA> kColumnWidths = {50, 150, 120, 300, 100, 200};
// Translation keys of the captions, used for the table header and again for the caption row of the
// export.
constexpr std::array<const char*, logovi::BROJ_KOLONA> kColumnKeys = {"id", "datum_vreme", "tip_operacije",
                                                                       "opis", "korisnik", "detalji"};
// The type choices, the first meaning no type filter.
constexpr std::array<const char*, 7> kTypeKeys = {"sve", "dodavanje", "brisanje", "izmena",
                                                  "pregled", "export", "backup"};


// Local time in the form normalizuj expects for `sada`. Year first and zero-padded, it sorts as
// text in time order, which the date filter depends on.
std::string now_text() { return to_std_string(QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss")); }

}  // namespace

// Captions are translated once, when the model is made; headerData only hands them out.
LogoviModel::LogoviModel(QObject* parent) : QAbstractTableModel(parent) {
    for (std::size_t c = 0; c < logovi::BROJ_KOLONA; ++c) naslovi_[c] = prevod(kColumnKeys[c]);
}

// Shows the entries of `lista` at the places in `pozicije`. The list is kept by address, not
// copied, so it must outlive its use here, and the places must be valid both in it and in
// `row_ids`. The reset tells the view that all earlier indexes are void.
void LogoviModel::postavi(const Json& lista, const std::vector<std::int64_t>& row_ids,
                          const std::vector<std::size_t>& pozicije) {
    beginResetModel();
    lista_ = &lista;
    redovi_.clear();
    redovi_.reserve(pozicije.size());
    // Each row keeps its stored row id beside its place in the list. With row_ids {5, 6, 9} and
    // pozicije {0, 2}, the table gets rows 5 and 9. Cell texts stay empty until celije is first
    // asked for them.
    for (std::size_t pos : pozicije) redovi_.push_back({row_ids.at(pos), pos, std::nullopt});
    endResetModel();
}

// Turns an entry into its six texts on first request and keeps them in the row, so a long log
// costs formatting only for rows the view asks about. The returned reference points into redovi_
// and lasts until the next postavi.
const std::array<QString, logovi::BROJ_KOLONA>& LogoviModel::celije(const Red& red) const {
    if (!red.celije) {
        const logovi::RedTabele tekst = logovi::red_tabele(lista_->at(red.pozicija));
        std::array<QString, logovi::BROJ_KOLONA> out;
        for (std::size_t c = 0; c < logovi::BROJ_KOLONA; ++c) out[c] = to_qstring(tekst[c]);
        red.celije = std::move(out);
    }
    return *red.celije;
}

// A valid parent means a question about children of a cell; a flat table has none, so the answer
// is 0, as Qt's model rules ask.
int LogoviModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(redovi_.size());
}

int LogoviModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : broj_kolona; }

// The tooltip repeats the cell's text, so a text too long for its column can be read on hover.
// Qt::UserRole gives the stored row id, the same in every column; izabrani relies on it to name
// the rows to delete.
QVariant LogoviModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= broj_kolona) return {};
    const Red& r = redovi_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return celije(r)[static_cast<std::size_t>(index.column())];
    if (role == Qt::UserRole) return QVariant::fromValue<qlonglong>(r.row_id);
    return {};
}

QVariant LogoviModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole) || section < 0 ||
        section >= broj_kolona)
        return {};
    return naslovi_[static_cast<std::size_t>(section)];
}

// No widgets are made here; create_tab builds them, so methods that may run earlier test their
// widget pointers for null. Members are initialised in the order the class declares them, so
// own_dialogs_ must be declared before dialogs_, which only borrows its pointer.
LogoviTab::LogoviTab(const vlx::ui::PageContext& context)
    : parent_(context.root),
      context_(context),
      refresh_callback_(context.refresh_all),
      own_dialogs_(std::make_unique<vlx::ui::WidgetDialogs>(context.root)),
      dialogs_(own_dialogs_.get()) {}

LogoviTab::~LogoviTab() = default;

// Passing true rebuilds the page's list even when the owner reports nothing new. The caller gets a
// copy, so changing it does not change what the page holds.
Json LogoviTab::load_logovi() {
    take_rows(context_.fresh.rows(DataSetId::logovi), true);
    return logovi_data_;
}

LoadedSets::RowsRead LogoviTab::read_rows() {
    // The window's owner holds the rows for every page that reads the log:
    // when another page's read moved them on from what this page took, what
    // that read brought is not known here, and the page takes them whole.
    const bool moved_elsewhere = ucitano_ok_ && !rows_as_taken();
    // The comparison above must come before this read, since the read may itself move the rows on
    // and hide that another page had done so earlier.
    LoadedSets::RowsRead read = context_.fresh.rows(DataSetId::logovi);
    // Marked whole, the read matches neither shortcut in take_rows, which then rebuilds the list
    // from all rows instead of adding only the rows this one read brought.
    if (moved_elsewhere) read.kind = LoadedSets::RowsRead::Kind::whole;
    return read;
}

bool LogoviTab::rows_as_taken() const {
    const RowsResult& r = sets().rows(DataSetId::logovi);
    return r.ok && r.mark == taken_mark_ && (r.rows.empty() ? 0 : r.rows.back().row_id) == taken_last_;
}

// Brings the page's list in line with the owner's rows in one of three ways: leaves it when
// nothing is new, drops and appends entries when rows were only added at the end, or rebuilds it.
// `whole` forces the rebuild. After each way logovi_data_ and row_ids_ must have equal length,
// with row_ids_[i] the row of entry i.
void LogoviTab::take_rows(const LoadedSets::RowsRead& read, bool whole) {
    const RowsResult& r = sets().rows(DataSetId::logovi);
    if (!r.ok) {
        std::cout << get_prevod("greska_pri_ucitavanju_logova") << ": " << r.error << std::endl;
        logovi_data_ = Json::array();
        row_ids_.clear();
        neprocitano_ = 0;
        // With this off, neither shortcut below can apply, so the next read that succeeds rebuilds
        // the list from scratch instead of building on the emptied one.
        ucitano_ok_ = false;
        return;
    }
    neprocitano_ = r.unreadable;
    taken_mark_ = r.mark;
    taken_last_ = r.rows.empty() ? 0 : r.rows.back().row_id;
    // The unread count and the two marks are already renewed above, so leaving here still records
    // which state of the rows the page has taken.
    if (!whole && ucitano_ok_ && read.kind == LoadedSets::RowsRead::Kind::none) return;
    if (!whole && ucitano_ok_ && read.kind == LoadedSets::RowsRead::Kind::appended) {
        // Entries whose rows went (trimmed, or deleted here) go, the ones
        // appended join; both lists run in row order.
        auto& lista = logovi_data_.get_ref<Json::array_t&>();
        // The new rows are the last read.added ones; those before this index were there already.
        // Four rows with one added give 3.
        const std::size_t before_added = r.rows.size() - read.added;
        std::size_t kept = 0, held = 0;
        // A single pass over two lists sorted by row id. Held ids 5, 6, 7 against stored rows 5,
        // 7, 9 with one added: before_added is 2, 5 matches, 6 meets 7 and is dropped, 7 matches
        // and moves to place 1. The lists shrink to two entries and row 9 is appended below.
        // Stored rows whose shape was left out are skipped by the inner loop.
        for (std::size_t i = 0; i < row_ids_.size(); ++i) {
            while (held < before_added && r.rows[held].row_id < row_ids_[i]) ++held;
            if (held == before_added || r.rows[held].row_id != row_ids_[i]) continue;
            if (kept != i) {
                lista[kept] = std::move(lista[i]);
                row_ids_[kept] = row_ids_[i];
            }
            ++kept;
        }
        lista.resize(kept);
        row_ids_.resize(kept);
        for (std::size_t i = before_added; i < r.rows.size(); ++i) {
            const StoredRow& red = r.rows[i];
            // An older entry without a time stamp gets the time of the last full load, not the
            // present moment, so such entries agree with those taken then.
            auto zapis = logovi::normalizuj_zapis(red.document, lista.size(), get_prevod("nepoznato"), ucitano_u_);
            if (!zapis) continue;
            // Once set, the flag stays set through later appends; only a full rebuild works it out
            // anew.
            stari_oblik_ = stari_oblik_ || *zapis != red.document;
            lista.push_back(std::move(*zapis));
            row_ids_.push_back(red.row_id);
        }
        return;
    }
    ucitano_u_ = now_text();
    logovi::UcitaniLog u = logovi::normalizuj_redove(r, get_prevod("nepoznato"), ucitano_u_);
    logovi_data_ = std::move(u.lista);
    row_ids_ = std::move(u.row_ids);
    // A shorter list means that a row was left out for its shape, which already calls for
    // rewriting. Entry i and row i belong together only when the sizes agree, so the loop below
    // runs only then, and it stops at the first difference.
    stari_oblik_ = logovi_data_.size() != r.rows.size();
    for (std::size_t i = 0; !stari_oblik_ && i < r.rows.size(); ++i)
        stari_oblik_ = r.rows[i].document != logovi_data_[i];
    ucitano_ok_ = true;
}

// Stores older entries in the current shape, but only when the log was read and every row in it
// could be read. Otherwise it prints the reason and returns false without touching the store.
bool LogoviTab::save_logovi() {
    if (!ucitano_ok_ || neprocitano_ > 0) {
        std::cout << get_prevod("greska_pri_cuvanju_logova") << ": "
                  << "stored rows could not be read, so the log is not written over" << std::endl;
        return false;
    }
    return normalizuj_sacuvano();
}

// Commits the rewriting of older rows and reports success. A refusal and an exception both end as
// a console line and false, with no dialog, because this also runs unasked from first_fill and
// add_log. The page's own list is not changed here; a caller that shows the log has to refresh
// afterwards.
bool LogoviTab::normalizuj_sacuvano() {
    try {
        // What another workstation stored since is read first; a change
        // meanwhile makes the owner read the rows and normalise again. Only
        // the rows in an older shape are written, by their ids, so the log
        // is still held row by row, never whole.
        context_.fresh.rows(DataSetId::logovi);
        const Status stored =
                core::commit(sets(), logovi::normalizuj_log, logovi::NormalizacijaForm{.nepoznato = get_prevod("nepoznato")})
                        .status;
        if (stored) return true;
        std::cout << get_prevod("greska_pri_cuvanju_logova") << ": " << stored.error().text() << std::endl;
    } catch (const std::exception& e) {
        std::cout << get_prevod("greska_pri_cuvanju_logova") << ": " << e.what() << std::endl;
    }
    return false;
}

QString LogoviTab::title() const { return prevod("logovi"); }

// The first fill comes last, since refreshing writes into the labels, filters and table model that
// the two build steps create.
void LogoviTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = new QWidget();
    notebook->addTab(page_, title());
    auto* main = new QVBoxLayout(page_);
    main->setContentsMargins(10, 10, 10, 10);
    build_controls(main);
    build_table(main);
    first_fill(notebook);
}

void LogoviTab::build_controls(QVBoxLayout* main) {
    auto* kontrole = new QGroupBox(prevod("kontrole"), page_);
    auto* kontrole_layout = new QVBoxLayout(kontrole);
    kontrole_layout->setContentsMargins(10, 10, 10, 10);
    main->addWidget(kontrole);
    main->addSpacing(10);
    build_unread_note(main);
    build_filter_row(kontrole, kontrole_layout);
    build_action_row(kontrole, kontrole_layout);
    build_statistics_line(kontrole, kontrole_layout);
}

// The note sits between the controls and the table. Hidden, it takes no room in the layout;
// update_neprocitano shows it once the count of unread rows is above zero.
void LogoviTab::build_unread_note(QVBoxLayout* main) {
    neprocitano_label_ = new QLabel(page_);
    neprocitano_label_->setObjectName(QStringLiteral("neprocitano"));
    neprocitano_label_->setStyleSheet(QStringLiteral("color: red;"));
    neprocitano_label_->setWordWrap(true);
    neprocitano_label_->hide();
    main->addWidget(neprocitano_label_);
}

void LogoviTab::build_filter_row(QGroupBox* kontrole, QVBoxLayout* kontrole_layout) {
    auto* row1 = new QHBoxLayout();
    kontrole_layout->addLayout(row1);
    row1->addWidget(new QLabel(prevod("tip_operacije") + ":", kontrole));
    tip_filter_ = new QComboBox(kontrole);
    tip_filter_->setEditable(false);
    for (const char* key : kTypeKeys) tip_filter_->addItem(prevod(key));
    tip_filter_->setCurrentIndex(0);
    tip_filter_->setMinimumContentsLength(kChoiceChars);
    tip_filter_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    row1->addWidget(tip_filter_);
    // Qt sends activated only for a choice made by the user, so setting the index in code does not
    // filter. The date fields have no such link: a typed day counts from the next time the filters
    // are read, by the button or any refresh.
    connect(tip_filter_, &QComboBox::activated, this, [this] { apply_filters(); });

    // Sized from the page's font, so that the fields grow with it: a digit 8 pixels wide gives 8 *
    // 12 + 12 = 108 pixels.
    const int entry_width = page_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * kEntryChars + 12;
    row1->addWidget(new QLabel(prevod("datum_od") + ":", kontrole));
    datum_od_ = new QLineEdit(kontrole);
    datum_od_->setFixedWidth(entry_width);
    vlx::ui::takes_up_to(datum_od_, vlx::ui::longest::date());
    row1->addWidget(datum_od_);
    row1->addWidget(new QLabel(prevod("datum_do") + ":", kontrole));
    datum_do_ = new QLineEdit(kontrole);
    datum_do_->setFixedWidth(entry_width);
    vlx::ui::takes_up_to(datum_do_, vlx::ui::longest::date());
    row1->addWidget(datum_do_);
    auto* filtriraj = new QPushButton(prevod("filtriraj"), kontrole);
    connect(filtriraj, &QPushButton::clicked, this, [this] { apply_filters(); });
    row1->addWidget(filtriraj);
    auto* osvezi = new QPushButton(prevod("osvezi"), kontrole);
    connect(osvezi, &QPushButton::clicked, this, [this] { refresh_logovi(); });
    row1->addWidget(osvezi);
    row1->addStretch(1);
}

// Both deletion buttons lead to methods that ask potvrdi_sifru before anything is removed; a new
// way to delete has to pass through it too.
void LogoviTab::build_action_row(QGroupBox* kontrole, QVBoxLayout* kontrole_layout) {
    auto* row2 = new QHBoxLayout();
    kontrole_layout->addLayout(row2);
    auto* export_btn = new QPushButton(prevod("export_excel"), kontrole);
    connect(export_btn, &QPushButton::clicked, this, [this] { export_excel(); });
    row2->addWidget(export_btn);
    auto* obrisi_sve = new QPushButton(QStringLiteral("🔒 ") + prevod("obrisi_sve_logove_sifra"), kontrole);
    connect(obrisi_sve, &QPushButton::clicked, this, [this] { obrisi_sve_logove(); });
    row2->addWidget(obrisi_sve);
    auto* obrisi_izabrane = new QPushButton(QStringLiteral("🔒 ") + prevod("obrisi_izabrane_sifra"), kontrole);
    connect(obrisi_izabrane, &QPushButton::clicked, this, [this] { obrisi_izabrane_logove(); });
    row2->addWidget(obrisi_izabrane);
    auto* napomena = new QLabel(prevod("brisanje_logova_je_zasticeno_sifrom"), kontrole);
    napomena->setFont(QFont(QStringLiteral("Arial"), 9));
    napomena->setStyleSheet(QStringLiteral("color: blue;"));
    row2->addWidget(napomena);
    row2->addStretch(1);
}

void LogoviTab::build_statistics_line(QGroupBox* kontrole, QVBoxLayout* kontrole_layout) {
    // The statistics on a line of their own, the whole width of the page: a
    // long list of types neither squeezes the buttons nor runs under the
    // note, and goes on to a next line rather than being cut.
    statistika_label_ = new QLabel(kontrole);
    statistika_label_->setObjectName(QStringLiteral("logovi_statistika"));
    statistika_label_->setStyleSheet(QStringLiteral("color: blue;"));
    statistika_label_->setWordWrap(true);
    statistika_label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    kontrole_layout->addWidget(statistika_label_);
}

void LogoviTab::build_table(QVBoxLayout* main) {
    logovi_tree_ = new QTableView(page_);
    // setModel does not take ownership, so the view is made the model's parent and deletes it
    // along with itself.
    model_ = new LogoviModel(logovi_tree_);
    logovi_tree_->setModel(model_);
    // Whole rows must be selected: izabrani asks for selectedRows, which reports only rows with
    // every column selected.
    logovi_tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    logovi_tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    logovi_tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    logovi_tree_->verticalHeader()->setVisible(false);
    logovi_tree_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (std::size_t c = 0; c < logovi::BROJ_KOLONA; ++c)
        logovi_tree_->setColumnWidth(static_cast<int>(c), kColumnWidths[c]);
    // Room for fifteen rows of default height, the header not counted: rows of 30 pixels give a
    // minimum of 450.
    logovi_tree_->setMinimumHeight(logovi_tree_->verticalHeader()->defaultSectionSize() * kTableRows);
    main->addWidget(logovi_tree_, 1);
}

void LogoviTab::first_fill(vlx::ui::Notebook* notebook) {
    // Built out of view, the log is read and drawn when the page is first
    // shown; the opening is recorded now all the same.
    first_show_.fill(context_, notebook, page_, [this] {
        refresh_logovi();
        // Older shapes are stored only when the log was read, no row failed to read and something
        // really differs. The second refresh then brings in the rows as they now stand in the
        // store.
        if (ucitano_ok_ && neprocitano_ == 0 && stari_oblik_ && normalizuj_sacuvano()) refresh_logovi();
    });
    const std::string tip = get_prevod("pregled"), opis = get_prevod("tab_logova_otvoren");
    const Json detalji{{"tab", get_prevod("logovi_transakcija")}};
    // While the fill is still waiting, add_log would read the whole log at once and defeat the
    // delay, so the opening goes straight to the activity log. The question has to come after the
    // fill call above, which decides whether there is a wait.
    if (first_show_.pending())
        add_log_to_system(tip, opis, detalji, logovi::SISTEM);
    else
        add_log(tip, opis, detalji);
}

// Reads the fields as they are now. Before the controls exist it gives all types and no dates.
// Index 0 is the "all" choice, and -1, no choice, is treated alike. The type is the shown caption,
// which fits stored entries because this page writes their types from the same translation keys.
logovi::Filteri LogoviTab::filteri() const {
    logovi::Filteri f;
    f.svi_tipovi = !tip_filter_ || tip_filter_->currentIndex() <= 0;
    f.tip = to_std_string(tip_izbor());
    f.datum_od = to_std_string(datum_od_text());
    f.datum_do = to_std_string(datum_do_text());
    return f;
}

QString LogoviTab::tip_izbor() const { return tip_filter_ ? tip_filter_->currentText() : prevod("sve"); }
QString LogoviTab::datum_od_text() const { return datum_od_ ? datum_od_->text().trimmed() : QString(); }
QString LogoviTab::datum_do_text() const { return datum_do_ ? datum_do_->text().trimmed() : QString(); }

std::vector<std::size_t> LogoviTab::filter_logovi() const { return logovi::filtriraj(logovi_data_, filteri()); }

// Reads what is new, then redraws only as far as needed. The order matters: the list is taken
// before filtering, and the shown places are stored before the statistics, which count them.
void LogoviTab::refresh_logovi() {
    const auto read = read_rows();
    // Worked out before take_rows, which sets ucitano_ok_ again. After a failed load, the first
    // good read must be drawn even if the owner reports no new rows.
    const bool isto = ucitano_ok_ && read.kind == LoadedSets::RowsRead::Kind::none;
    take_rows(read);
    // Nothing stored since, the same filters and language: what is drawn stands.
    const auto filteri_sada = filteri();
    // A translated word serves as the mark of the language, so a switch redraws the translated
    // lines even when rows and filters are the same.
    const std::string jezik = get_prevod("total");
    if (isto && nacrtano_ && nacrtano_->first == filteri_sada && nacrtano_->second == jezik) return;
    std::vector<std::size_t> prikazani = filter_logovi();
    // Resetting the model clears the user's selection, so it is skipped when neither the entries
    // nor the places shown have changed.
    if (model_ && (!isto || prikazani != prikazani_)) model_->postavi(logovi_data_, row_ids_, prikazani);
    prikazani_ = std::move(prikazani);
    update_statistika();
    update_neprocitano();
    nacrtano_.emplace(filteri_sada, jezik);
}

void LogoviTab::update_neprocitano() {
    if (!neprocitano_label_) return;
    neprocitano_label_->setVisible(neprocitano_ > 0);
    neprocitano_label_->setText(
        neprocitano_ > 0 ? to_qstring(vlx::i18n::format_prevod("logovi_neprocitani_redovi", Json{{"n", neprocitano_}}))
                         : QString());
}

// With 12 entries, 5 of them shown, the line gives 12 and 5 and then the types as name(count),
// such as brisanje(4), export(8). The type counts add up to the whole log, not to the shown part.
// An empty log has no types part. The tooltip carries the same text.
void LogoviTab::update_statistika() {
    if (!statistika_label_) return;
    const auto st = logovi::izracunaj_statistiku(logovi_data_, prikazani_.size(), get_prevod("nepoznato"));
    std::string text = get_prevod("total") + ": " + std::to_string(st.ukupno) + " | " + get_prevod("prikazano") +
                       ": " + std::to_string(st.prikazano);
    if (st.ukupno > 0) {
        text += " | " + get_prevod("tipovi") + ": ";
        for (std::size_t i = 0; i < st.tipovi.size(); ++i) {
            if (i) text += ", ";
            text += st.tipovi[i].first + "(" + std::to_string(st.tipovi[i].second) + ")";
        }
    }
    statistika_label_->setText(to_qstring(text));
    statistika_label_->setToolTip(to_qstring(text));
}

// Puts an entry in the log, first bringing older stored shapes up to date. If that rewriting
// fails, the entry is still added, since its result is not looked at.
void LogoviTab::add_log(std::string_view tip_operacije, std::string_view opis, const Json& detalji,
                        std::string_view korisnik) {
    // Older shapes are stored in the current one before the entry joins;
    // never while a row does not read, since the rewrite would drop it.
    // A log read just now and found in the current shape needs nothing.
    take_rows(read_rows());
    if (ucitano_ok_ && neprocitano_ == 0 && stari_oblik_) normalizuj_sacuvano();
    add_log_to_system(tip_operacije, opis, detalji, korisnik);
    // Without a table there is nothing to redraw; the new entry is then picked up by the next
    // read.
    if (logovi_tree_) refresh_logovi();
}

// Collects the selection by stored row id, which still names the same entry after the list is
// filtered or read again. Sorting by that id puts the choice in log order, whatever order the user
// clicked in. Empty before the table is built.
std::vector<logovi::Izabran> LogoviTab::izabrani() const {
    std::vector<logovi::Izabran> out;
    if (!logovi_tree_ || !logovi_tree_->selectionModel()) return out;
    for (const QModelIndex& index : logovi_tree_->selectionModel()->selectedRows())
        out.push_back({.row_id = index.data(Qt::UserRole).toLongLong(),
                       .shown_id = to_std_string(index.siblingAtColumn(LogoviModel::id).data().toString())});
    std::sort(out.begin(), out.end(), [](const logovi::Izabran& a, const logovi::Izabran& b) { return a.row_id < b.row_id; });
    return out;
}

// Lets the user choose the first deletion password, typed twice. True means it is stored and the
// deletion may go on without asking for it again; cancelling, a wrong form, two different entries
// or a failed save all give false. It must be called only when no value is stored, since it would
// replace one.
bool LogoviTab::postavi_sifru() {
    const QString title = prevod("postavljanje_sifre_za_brisanje");
    const auto prva = dialogs_->ask_text(title, prevod("sifra_za_brisanje_nije_postavljena"), true);
    if (!prva) return false;
    if (!logovi::lozinka::ispravan_oblik(to_std_string(*prva))) {
        dialogs_->error(prevod("greska"), prevod("sifra_mora_imati_cetiri_cifre"));
        return false;
    }
    const auto druga = dialogs_->ask_text(title, prevod("ponovite_sifru_za_brisanje"), true);
    if (!druga) return false;
    if (!logovi::lozinka::isto_u_konstantnom_vremenu(to_std_string(*prva), to_std_string(*druga))) {
        dialogs_->error(prevod("greska"), prevod("sifre_se_ne_poklapaju"));
        return false;
    }
    ConfigManager& config = get_config();
    config.set(kSection, kPasswordKey, logovi::lozinka::napravi_hes(to_std_string(*prva)));
    // If the file cannot be written, the new value is taken out of memory too. Otherwise the
    // password would hold for this session and be gone at the next start.
    if (!config.save_config()) {
        config.remove(kSection, kPasswordKey);  // none was stored before
        dialogs_->error(prevod("greska"), prevod("sifra_nije_sacuvana"));
        return false;
    }
    return true;
}

// The gate before both deletions. With no password stored, choosing one counts as the
// confirmation; an unreadable one refuses; a hash or older clear digits must be matched by what
// the user types. Cancelling returns false without a message.
bool LogoviTab::potvrdi_sifru(const QString& prompt) {
    ConfigManager& config = get_config();
    // The optional keeps a missing value apart from an empty one. Missing leads to choosing a
    // password, while empty counts as unreadable and keeps the deletion refused.
    const std::optional<std::string> kept = config.get(kSection, kPasswordKey);
    const auto stanje = logovi::lozinka::stanje(kept);
    if (stanje == logovi::lozinka::Stanje::nije_postavljena) return postavi_sifru();
    if (stanje == logovi::lozinka::Stanje::necitljiva) {
        // Never offer a new password over one we cannot read: whoever could
        // then delete the log without knowing the old one.
        dialogs_->error(prevod("greska"), prevod("sifra_za_brisanje_necitljiva"));
        return false;
    }
    // The case without a value has returned above, so there is one to refer to. It lives in
    // `kept`, a copy of its own, and so can still be put back after the configuration is changed
    // below.
    const std::string& stored = *kept;

    const auto unos = dialogs_->ask_text(prevod("sifra_za_brisanje"), prompt, true);
    if (!unos) return false;
    if (!logovi::lozinka::proveri(to_std_string(*unos), stored)) {
        dialogs_->error(prevod("greska"), prevod("pogresna_sifra") + "! " + prevod("logovi_nisu_obrisani") + ".");
        return false;
    }
    if (stanje == logovi::lozinka::Stanje::cist_tekst) {
        // Digits left in the clear by an older configuration: keep only a hash from now on.
        config.set(kSection, kPasswordKey, logovi::lozinka::napravi_hes(to_std_string(*unos)));
        // A failed save restores the old digits in memory, so that memory and file agree. The
        // deletion is still allowed, since the right password was typed; the change to a hash is
        // tried again next time.
        if (!config.save_config()) config.set(kSection, kPasswordKey, stored);
    }
    return true;
}

void LogoviTab::export_excel() {
    QString path = dialogs_->choose_save_file(prevod("sacuvaj_logove_kao_excel"), QString(),
                                              QStringLiteral("Excel files (*.xlsx);;All files (*.*)"));
    if (path.isEmpty()) return;
    // A name such as "izvestaj" becomes "izvestaj.xlsx", while "logovi.2025" already has a suffix
    // and stays. This comes before the check below, so that the path tested is the one written.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".xlsx");
    if (const auto refusal = core::live_database_refusal(to_std_string(path))) {
        dialogs_->error(prevod("greska"), prevod("greska_pri_exportu") + ": " + to_qstring(refusal->text()));
        return;
    }

    // The export takes the entries that pass the filters as the fields stand now, even if the
    // table was drawn with others. These places hold only until the list next changes, so the
    // workbook is written before add_log reads the log again.
    const std::vector<std::size_t> pozicije = filter_logovi();
    if (pozicije.empty()) {
        dialogs_->warning(prevod("upozorenje"), prevod("nema_logova_za_export"));
        return;
    }
    const std::string tip = to_std_string(tip_izbor());
    const std::string od = to_std_string(datum_od_text());
    const std::string do_ = to_std_string(datum_do_text());
    try {
        logovi::ExcelIzvoz izvoz;
        izvoz.sheet = get_prevod("logovi_transakcija");
        izvoz.naslov = get_prevod("logovi_transakcija") + " - " + get_prevod("velmora_kestrin");
        izvoz.datum_red = get_prevod("datum_exporta") + ": " + now_text();
        // An empty day is written as the word for "all" in the workbook, but stays empty in the
        // details of the log entry below.
        izvoz.filteri_red = get_prevod("filteri") + ": " + get_prevod("tip") + "=" + tip + ", " +
                            get_prevod("datum_od") + "=" + (od.empty() ? get_prevod("sve") : od) + ", " +
                            get_prevod("datum_do") + "=" + (do_.empty() ? get_prevod("sve") : do_);
        for (std::size_t c = 0; c < logovi::BROJ_KOLONA; ++c) izvoz.kolone[c] = get_prevod(kColumnKeys[c]);
        // Lives until the try block is left, so it has ended before an error dialog opens.
        const vlx::ui::BusyCursor busy;
        logovi::napisi_excel(to_std_string(path), izvoz, logovi_data_, pozicije);
    } catch (const std::exception& e) {
        dialogs_->error(prevod("greska"), prevod("greska_pri_exportu") + ": " + QString::fromUtf8(e.what()));
        return;
    }
    // Reached only once the workbook is written, so a failed export leaves no entry claiming one.
    add_log(get_prevod("export"), get_prevod("export_logova_u_excel") + ": " + to_std_string(path),
            Json{{"broj_zapisa", pozicije.size()}, {"filteri", {{"tip", tip}, {"datum_od", od}, {"datum_do", do_}}}});
    dialogs_->info(prevod("uspeh"), prevod("logovi_su_uspesno_exportovani_u") + ":\n" + path + "\n\n" +
                                        prevod("broj_zapisa") + ": " + QString::number(pozicije.size()));
}

void LogoviTab::obrisi_sve_logove() {
    // Rows that do not read are part of the log and go too.
    const std::size_t n = logovi_data_.size() + neprocitano_;
    if (n == 0) {
        dialogs_->info(prevod("info"), prevod("nema_logova_za_brisanje"));
        return;
    }
    const QString prompt = prevod("unesite_sifru_za_brisanje_svih_logova") + ":\n(" +
                           prevod("ova_operacija_je_zasticena_sifrom") + ")";
    // The password comes before the final question. A password chosen for the first time here
    // stays stored even if that question is then answered with no.
    if (!potvrdi_sifru(prompt)) return;
    const QString pitanje = prevod("da_li_ste_sigurni_da_zelite_da_obrisete_sve_logove") + "?\n\n" +
                            prevod("broj_logova") + ": " + QString::number(n) + "\n" +
                            prevod("ova_operacija_se_ne_moze_ponistiti") + "!\n" + prevod("ovo_je_finalna_operacija") +
                            "!";
    if (!dialogs_->ask_yes_no(prevod("potvrda_brisanja"), pitanje)) return;

    // The deletion and its own entry, together or not at all.
    context_.fresh.rows(DataSetId::logovi);
    const logovi::BrisanjeSvihForm form{
            .zapis = {.tip_operacije = get_prevod("brisanje"),
                      .opis = get_prevod("obrisani_svi_logovi") + " (" + std::to_string(n) + " " + get_prevod("zapisa") + ")",
                      .detalji = Json{{"korisnik", logovi::SISTEM},
                                      {"razlog", get_prevod("rucno_brisanje_sa_sifrom")},
                                      {"sifra_korisnika", get_prevod("potvrdjena")}}}};
    // On a refusal the method leaves before the refresh, with the page's list as it was.
    const Status obrisano = core::commit(sets(), logovi::obrisi_sve_logove, form).status;
    if (!obrisano) {
        std::cout << get_prevod("greska_pri_cuvanju_logova") << ": " << obrisano.error().text() << std::endl;
        dialogs_->error(prevod("greska"), prevod("greska_pri_cuvanju_logova"));
        return;
    }
    // After this the table holds the record of the deletion, unless the filters hide it or another
    // entry has joined meanwhile.
    refresh_logovi();
    dialogs_->info(prevod("uspeh"), prevod("svi_logovi_su_obrisani"));
}

void LogoviTab::obrisi_izabrane_logove() {
    // The choice is copied before any dialog opens, so the number in the questions and the rows
    // deleted come from the same selection.
    const std::vector<logovi::Izabran> izabrani_redovi = izabrani();
    if (izabrani_redovi.empty()) {
        dialogs_->warning(prevod("upozorenje"), prevod("molimo_izaberite_logove_za_brisanje"));
        return;
    }
    const QString n = QString::number(izabrani_redovi.size());
    const QString prompt = prevod("unesite_sifru_za_brisanje_izabranih_logova") + " " + n + " " +
                           prevod("izabranih_logova") + ":\n(" + prevod("ova_operacija_je_zasticena_sifrom") + ")";
    if (!potvrdi_sifru(prompt)) return;
    const QString pitanje = prevod("da_li_ste_sigurni_da_zelite_da_obrisete") + " " + n + " " +
                            prevod("izabranih_logova") + "?\n" + prevod("ova_operacija_se_ne_moze_ponistiti") + "!";
    if (!dialogs_->ask_yes_no(prevod("potvrda_brisanja"), pitanje)) return;

    // By row id: every other row, one that does not read included, stays as
    // it is; a row another workstation removed meanwhile is simply not
    // counted. The rows and the record of their deletion go together.
    context_.fresh.rows(DataSetId::logovi);
    // How many rows really go is known only inside the operation, so the description is passed as
    // the words before and after the count, and the operation puts the number between them.
    const logovi::BrisanjeIzabranihForm form{
            .izabrani = izabrani_redovi,
            .zapis = {.tip = get_prevod("brisanje"),
                      .pre_broja = get_prevod("obrisano"),
                      .posle_broja = get_prevod("izabranih_logova"),
                      .detalji = Json{{"korisnik", logovi::SISTEM}, {"razlog", get_prevod("rucno_brisanje_sa_sifrom")}}}};
    const auto obrisano = core::commit(sets(), logovi::obrisi_izabrane_logove, form);
    if (!obrisano) {
        dialogs_->error(prevod("greska"), prevod("greska_pri_cuvanju_logova") + ": " + to_qstring(obrisano.error().text()));
        return;
    }
    // The number that went, which can be lower than the number chosen: of five chosen rows with
    // one already removed elsewhere, the message says 4.
    const std::string k = std::to_string(obrisano.shown);
    refresh_logovi();
    dialogs_->info(prevod("uspeh"), prevod("obrisano") + " " + to_qstring(k) + " " + prevod("logova") + "!");
}

}  // namespace vlx::system
