// The journal and statement sub-tabs offscreen over a test's own store,
// with scripted dialogs.
#include <gtest/gtest.h>

#include <map>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>

#include "accounting/accounting_tab.h"
#include "accounting/ui/chart_view.h"
#include "accounting/ui/dashboard_view.h"
#include "accounting/ui/journal_view.h"
#include "accounting/ui/statements_view.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "i18n/jezici.h"
#include "support/accounting_store.h"
#include "support/fake_dialogs.h"
#include "support/workdir.h"
#include "support/xlsx_reader.h"
#include "ui/notebook.h"
#include "ui/shown_windows.h"

using namespace vlx::accounting;
using vlx::Json;
using vlx::core::DataSetId;
using vlx::test::FakeDialogs;

namespace {

// Each account goes to a different statement, so a balanced posting between the two gives both the
// balance sheet and the income statement something to show.
Json chart() {
    return {{"2410", {{"broj", "2410"}, {"naziv", "Tekući račun"}, {"klasa", "ASSETS"}, {"podklasa", "Banka"},
                      {"tip_izvestaja", "Balance Sheet"}}},
            {"6000", {{"broj", "6000"}, {"naziv", "Prodaja"}, {"klasa", "REVENUE"}, {"podklasa", "Prihodi"},
                      {"tip_izvestaja", "Income Statement"}}}};
}

// Members are destroyed in the reverse of their order here, so tab_ goes before the sets, the
// window and the dialogs whose addresses it was given. notebook_ has to stay below window_: as its
// child it must be gone before the parent deletes the children it has left.
class JournalViewTest : public vlx::test::WorkdirTest {
protected:
    void SetUp() override {
        vlx::test::WorkdirTest::SetUp();
        // The hook runs after the working directory is ready and before the page is built, so a
        // derived fixture can store lines or set the language in time for the first draw.
        before_page();
        store_.put(DataSetId::accounting_kontni_okvir, chart());
        tab_ = std::make_unique<AccountingTab>(vlx::ui::PageContext{.root = &window_, .sets = &sets_, .fresh = sets_.fresh()});
        tab_->set_dialogs(&dialogs_);
        tab_->create_tab(&notebook_);
        view_ = tab_->journal();
        ASSERT_NE(view_, nullptr);
    }
    virtual void before_page() {}
    // The form is read first and five fields are replaced, so the others, such as a document
    // number drawn earlier, stay as they are.
    void fill(const char* datum, const char* konto, const char* duguje, const char* potrazuje, const char* opis = "x") {
        auto f = view_->read_form();
        f.datum = datum;
        f.konto = konto;
        f.duguje = duguje;
        f.potrazuje = potrazuje;
        f.opis = opis;
        view_->set_form(f);
    }
    void add_balanced_draft() {
        fill("2025-03-15", "2410", "100", "", "Uplata");
        view_->add_draft_entry();
        fill("2025-03-15", "6000", "", "100", "Uplata");
        view_->add_draft_entry();
    }
    // ClearAndSelect drops the earlier selection, so the edit or deletion that follows acts on
    // this row alone.
    void select_row(int row) {
        QTableView* grid = view_->grid();
        grid->selectionModel()->select(grid->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Read from the store and not from the page's copy, so a test sees what was in fact saved.
    Json journal() const { return store_.stored(DataSetId::accounting_knjizenja); }

    vlx::test::StoredBooks store_;
    FakeDialogs dialogs_;
    QWidget window_;
    vlx::ui::Notebook notebook_{&window_};
    // The window's owner of the sets, which the page reads through.
    vlx::core::SetsOwner sets_;
    std::unique_ptr<AccountingTab> tab_;
    JournalView* view_ = nullptr;
};

TEST_F(JournalViewTest, DraftPostsAsOneDocumentAndRedraws) {
    // With Fatal, a model that sends signals that do not fit its rows ends the run at the place
    // where it happens, so both testers watch the whole test without an assertion of their own.
    QAbstractItemModelTester grid_tester(view_->grid_model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester draft_tester(view_->draft_model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    add_balanced_draft();
    ASSERT_EQ(view_->draft().size(), 2u);
    EXPECT_EQ(view_->draft_model()->rowCount(), 2);
    EXPECT_TRUE(view_->read_form().konto.empty()) << "the account is emptied for the next line";
    EXPECT_EQ(view_->read_form().datum, "2025-03-15") << "the date stays";

    // With lines in the draft this posts the draft as one document. With an empty draft the same
    // call posts the form as a single line, which other tests here rely on.
    view_->knjizi_dokument();
    const Json stored = journal();
    ASSERT_EQ(stored.size(), 2u);
    // The number is drawn at posting time and not known beforehand, so the first line's number is
    // taken and the other has to equal it.
    std::string doc;
    for (const auto& [id, l] : stored.items()) {
        if (doc.empty()) doc = l.at("broj_dokumenta");
        EXPECT_EQ(l.at("broj_dokumenta"), doc);
    }
    EXPECT_TRUE(view_->draft().empty());
    EXPECT_EQ(view_->grid_model()->rowCount(), 2);
    EXPECT_EQ(view_->grid_model()->index(0, JournalView::duguje).data().toString(), "100.00");
    EXPECT_EQ(view_->grid_model()->index(1, JournalView::saldo).data().toString(), "-100.00");
    EXPECT_EQ(dialogs_.count("info"), 1u);
    EXPECT_TRUE(dialogs_.shown.back().text.endsWith(QStringLiteral("\n2 ") + vlx::i18n::prevod("redova")))
        << "the lines of the stored posting counted: " << dialogs_.shown.back().text.toStdString();
    EXPECT_EQ(dialogs_.count("error"), 0u);
}

// Each row as a whole draw of the stored journal shows it.
std::vector<QStringList> rows_of(const Json& journal) {
    // The expected rows are made from the stored lines by journal_row. Comparing them with the
    // grid therefore shows whether the rows added or changed one by one still equal a full draw.
    std::vector<QStringList> rows;
    for (const auto& [id, l] : journal.items()) rows.push_back(vlx::ui::cells_of(*vlx::accounting::journal::journal_row(id, l)));
    return rows;
}

// The cells of every row the grid shows.
std::vector<QStringList> shown(const vlx::ui::RowsModel& model) {
    std::vector<QStringList> rows;
    for (const auto& r : model.rows()) rows.push_back(r.cells);
    return rows;
}

TEST_F(JournalViewTest, APostingAddsItsOwnRowsToTheGridAndAFailedOneMovesNothing) {
    QAbstractItemModelTester tester(view_->grid_model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    add_balanced_draft();
    view_->knjizi_dokument();
    // The spies are attached after the first posting, so the signals of setting up are left out of
    // the counts.
    QSignalSpy resets(view_->grid_model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(view_->grid_model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy accounts_refilled(view_->account_box()->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy chart_redrawn(tab_->chart()->model(), &QAbstractItemModel::modelReset);
    tab_->notebook()->setCurrentWidget(view_);  // the user posts from the journal sub-tab
    // The dashboard is not the current sub-tab while the posting runs, so its text must stay as it
    // was. It is compared again once the dashboard has been shown.
    const QString activity = tab_->dashboard()->activity_text()->toPlainText();
    add_balanced_draft();
    view_->knjizi_dokument();
    EXPECT_EQ(accounts_refilled.count(), 0) << "the chart did not move";
    EXPECT_EQ(chart_redrawn.count(), 0) << "the chart did not move";
    EXPECT_EQ(tab_->dashboard()->activity_text()->toPlainText(), activity) << "drawn when the dashboard is shown";
    tab_->notebook()->setCurrentWidget(tab_->dashboard());
    EXPECT_NE(tab_->dashboard()->activity_text()->toPlainText(), activity);
    tab_->notebook()->setCurrentWidget(view_);
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(inserted.count(), 1);
    // The arguments of rowsInserted are the parent, the first row and the last row, so argument 1
    // is where the new rows begin.
    EXPECT_EQ(inserted.front().at(1).toInt(), 2) << "after the two rows there were";
    EXPECT_EQ(shown(*view_->grid_model()), rows_of(journal()));

    // The save of the journal is made to fail for one posting. If the refused line stayed in the
    // page's copy, the next posting would see a journal that differs from the store, and the grid
    // would need a full redraw or show a line too many.
    store_.refuse_saves.insert(DataSetId::accounting_knjizenja);
    fill("2025-03-16", "2410", "5", "");
    view_->knjizi_dokument();
    store_.refuse_saves.clear();
    fill("2025-03-16", "2410", "7", "");
    view_->knjizi_dokument();
    EXPECT_EQ(resets.count(), 0) << "the failed commit left the held lines as they were";
    EXPECT_EQ(inserted.count(), 2) << "the posting after it adds its own rows";
    EXPECT_EQ(shown(*view_->grid_model()), rows_of(journal()));
    // Two drafts of two lines and the one single line that was saved make five; the refused one is
    // not among them.
    EXPECT_EQ(journal().size(), 5u);
}

// The number a single posting draws shows in its field once the line reads,
// whatever the posting ends in, and the posting after a refusal stores it.
TEST_F(JournalViewTest, ASinglePostingsDrawnNumberStaysInItsField) {
    const QLineEdit* broj = view_->findChild<QLineEdit*>(QStringLiteral("broj_dokumenta"));
    ASSERT_NE(broj, nullptr);
    // The comma makes the amount unreadable, and that check comes before the number is drawn. The
    // next posting gets past it and fails at the account, which comes after the drawing.
    fill("2025-03-15", "2410", "12,50", "");
    view_->knjizi_dokument();
    EXPECT_EQ(dialogs_.count("error"), 1u);
    EXPECT_TRUE(broj->text().isEmpty()) << "refused before a number is drawn";

    fill("2025-03-15", "9999", "10", "");  // no such account: refused after the number is drawn
    view_->knjizi_dokument();
    EXPECT_EQ(dialogs_.count("error"), 2u);
    const QString drawn = broj->text();
    EXPECT_TRUE(drawn.startsWith(QStringLiteral("DOC_"))) << drawn.toStdString();
    EXPECT_TRUE(journal().empty());

    // The fill leaves the document field alone, so this posting starts with the number drawn for
    // the refused one and uses it instead of drawing another.
    fill("2025-03-15", "2410", "10", "");
    view_->knjizi_dokument();
    ASSERT_EQ(journal().size(), 1u);
    EXPECT_EQ(journal().begin()->at("broj_dokumenta"), drawn.toStdString());
}

TEST_F(JournalViewTest, RefusedSaveShowsAnErrorAndKeepsTheDraft) {
    add_balanced_draft();
    // A failed save must leave the draft in place, or the user would have to key its lines again.
    // The error is shown, and no message of success may come with it.
    store_.refuse_saves.insert(DataSetId::accounting_knjizenja);
    view_->knjizi_dokument();
    EXPECT_EQ(dialogs_.count("info"), 0u);
    EXPECT_EQ(dialogs_.count("error"), 1u);
    EXPECT_EQ(view_->draft().size(), 2u);
    EXPECT_TRUE(tab_->data().knjizenja_data().empty()) << "the copy is what the store holds";

    // A draft line that does not read is refused with an error of its own, the second one here,
    // and the two lines already in the draft stay.
    fill("2025-03-15", "2410", "12,50", "");
    view_->add_draft_entry();
    EXPECT_EQ(view_->draft().size(), 2u);
    EXPECT_EQ(dialogs_.count("error"), 2u);
}

TEST_F(JournalViewTest, EditUpdateAndDelete) {
    fill("2025-03-15", "2410", "100", "", "Jedan");
    view_->knjizi_dokument();
    ASSERT_EQ(journal().size(), 1u);
    const std::string id = journal().begin().key();

    // The list of shown dialogs is emptied first, so the count below covers the edit without a
    // selection and not the message of the posting.
    dialogs_.shown.clear();
    view_->izmeni_knjizenje();
    EXPECT_EQ(dialogs_.count("warning"), 1u) << "nothing selected";
    select_row(0);
    view_->izmeni_knjizenje();
    ASSERT_EQ(view_->update_target(), id);
    EXPECT_EQ(view_->read_form().duguje, "100.0");
    auto f = view_->read_form();
    f.duguje = "80";
    view_->set_form(f);
    // While a line is edited the post button updates that line instead of posting a new one. After
    // the update the target is empty again, so the next click posts.
    view_->post_button()->click();
    EXPECT_EQ(journal().at(id).at("duguje"), 80.0);
    EXPECT_FALSE(view_->update_target());

    select_row(0);
    // The answer is queued before the call, because the deletion asks its question while it runs.
    dialogs_.yes_no_answers.push_back(true);
    view_->obrisi_knjizenje();
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(view_->grid_model()->rowCount(), 0);
}

// The journal in German, whose "Aktualisieren" is far longer than "Buchen".
class JournalViewInGermanTest : public JournalViewTest {
protected:
    void before_page() override {
        // The language comes from the company record, and osvezi_jezik reads it again from the new
        // source. This has to happen before the page is built for its buttons to carry the German
        // texts.
        vlx::i18n::set_company_record_source([] { return Json{{"jezik", "de_de"}}; });
        vlx::i18n::osvezi_jezik();
    }
    // The language is state shared by the whole process. The page is taken down first, then the
    // source is emptied and the language read again, so that German does not leak into the tests
    // that run afterwards.
    void TearDown() override {
        JournalViewTest::TearDown();
        vlx::i18n::set_company_record_source({});
        vlx::i18n::osvezi_jezik();
    }
};

// The post button reads "Update" while a line is edited; the row of buttons
// stays where it is as the edit begins and as it ends.
TEST_F(JournalViewInGermanTest, TheButtonsStayWhereTheyAreAsAnEditBeginsAndEnds) {
    // The buttons have meaningful places only once the window has a size and is shown, with the
    // journal as the current sub-tab.
    window_.resize(1100, 700);
    notebook_.resize(1100, 700);
    window_.show();
    tab_->notebook()->setCurrentWidget(view_);  // the user edits from the journal sub-tab
    fill("2025-03-15", "2410", "100", "", "Jedan");
    view_->knjizi_dokument();
    ASSERT_EQ(journal().size(), 1u);
    const auto buttons = view_->post_button()->parentWidget()->findChildren<QPushButton*>();
    const auto places = [&] {
        // A changed button text moves the layout through events that are still waiting. They are
        // worked off before the places are read; otherwise the old places would be compared and a
        // shift could go unnoticed.
        QApplication::processEvents();
        std::vector<QRect> rects;
        for (const QPushButton* b : buttons) rects.push_back(b->geometry());
        return rects;
    };
    const std::vector<QRect> before = places();

    select_row(0);
    view_->izmeni_knjizenje();
    EXPECT_EQ(view_->post_button()->text(), "Aktualisieren");
    EXPECT_EQ(places(), before) << "the buttons moved as the edit began";
    view_->post_button()->click();
    EXPECT_EQ(view_->post_button()->text(), "Buchen");
    EXPECT_EQ(places(), before) << "the buttons moved as the edit ended";
}

// How many commits the file has taken, as it counts them.
std::int64_t commits_stored() {
    // A separate read-only connection looks at the file itself, so the count covers what has been
    // committed and the reading adds nothing to it. Without a counter row the count is 0.
    SQLite::Database db(vlx::core::configured_path(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT writes FROM " + std::string(vlx::core::SET_WRITES_TABLE) + " WHERE name = '#commits'");
    return q.executeStep() ? q.getColumn(0).getInt64() : 0;
}

// An edit and a deletion each store their change, their entry and the line
// of the redraw that follows in one commit: a kill after it leaves a log
// that tells both.
TEST_F(JournalViewTest, AnEditAndADeletionStoreTheRedrawsLineInTheirOwnCommit) {
    fill("2025-03-15", "2410", "100", "", "Jedan");
    view_->knjizi_dokument();
    ASSERT_EQ(journal().size(), 1u);
    // The log is loaded from the store each time, and its last two entries are returned as "type:
    // description". With fewer than two entries it starts at 0, because the subtraction would wrap
    // round in an unsigned type.
    auto last_two = [] {
        const Json log = vlx::core::load_set(DataSetId::logovi).data;
        std::vector<std::string> texts;
        for (std::size_t i = log.size() >= 2 ? log.size() - 2 : 0; i < log.size(); ++i)
            texts.push_back(log[i].at("tip_operacije").get<std::string>() + ": " + log[i].at("opis").get<std::string>());
        return texts;
    };

    select_row(0);
    view_->izmeni_knjizenje();
    auto f = view_->read_form();
    f.duguje = "80";
    view_->set_form(f);
    // The count is taken right before the click, so opening the line for editing is left out and
    // the difference of one covers the update alone.
    std::int64_t before = commits_stored();
    view_->post_button()->click();
    EXPECT_EQ(commits_stored(), before + 1);
    auto texts = last_two();
    ASSERT_EQ(texts.size(), 2u);
    // A search backwards from position 0 can match at the very start alone, so this checks the
    // prefix. The rest of the description is left open.
    EXPECT_EQ(texts[0].rfind("Izmena: ", 0), 0u) << texts[0];
    EXPECT_EQ(texts[1], "Sistem: Journal entries refreshed successfully");

    select_row(0);
    dialogs_.yes_no_answers.push_back(true);
    // The same measure for the deletion, taken after the answer is queued, so the one commit
    // covers the removed line and both log entries.
    before = commits_stored();
    view_->obrisi_knjizenje();
    ASSERT_TRUE(journal().empty());
    EXPECT_EQ(commits_stored(), before + 1);
    texts = last_two();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].rfind("Brisanje: ", 0), 0u) << texts[0];
    EXPECT_EQ(texts[1], "Sistem: Journal entries refreshed successfully");
}

// Counts what the grid's model told its view.
struct GridSignals {
    explicit GridSignals(const vlx::ui::RowsModel* model)
        : resets(model, &QAbstractItemModel::modelReset), changed(model, &QAbstractItemModel::dataChanged),
          inserted(model, &QAbstractItemModel::rowsInserted), removed(model, &QAbstractItemModel::rowsRemoved) {}
    void clear() {
        for (QSignalSpy* spy : {&resets, &changed, &inserted, &removed}) spy->clear();
    }
    // The first and last row of each signal of `spy`.
    static std::vector<std::pair<int, int>> rows_of(const QSignalSpy& spy, bool indexes) {
        // dataChanged carries its first and last cell as model indexes in arguments 0 and 1. The
        // insert and remove signals carry the parent first and the rows as numbers in 1 and 2, so
        // the caller says with `indexes` which kind the spy holds.
        std::vector<std::pair<int, int>> rows;
        for (const auto& args : spy) {
            if (indexes)
                rows.emplace_back(args.at(0).toModelIndex().row(), args.at(1).toModelIndex().row());
            else
                rows.emplace_back(args.at(1).toInt(), args.at(2).toInt());
        }
        return rows;
    }
    QSignalSpy resets, changed, inserted, removed;
};

TEST_F(JournalViewTest, AnEditRemakesItsOneRowAndADeletionTakesOutItsOne) {
    QAbstractItemModelTester tester(view_->grid_model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    add_balanced_draft();
    view_->knjizi_dokument();
    fill("2025-03-16", "2410", "7", "", "Treći");
    view_->knjizi_dokument();
    ASSERT_EQ(view_->grid_model()->rowCount(), 3);
    EXPECT_EQ(shown(*view_->grid_model()), rows_of(journal())) << "every row made once";
    // The spies start after the three rows are in the grid, so what they count comes from the edit
    // and the deletion.
    GridSignals grid(view_->grid_model());

    select_row(1);
    view_->izmeni_knjizenje();
    auto f = view_->read_form();
    f.potrazuje = "80";
    view_->set_form(f);
    view_->post_button()->click();
    EXPECT_EQ(grid.resets.count(), 0) << "one line changed: its row alone";
    // One signal, from row 1 to row 1: the edited line is drawn again and its neighbours are left
    // alone. A signal over all rows would show the same text and still fail here.
    EXPECT_EQ(GridSignals::rows_of(grid.changed, true), (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(view_->grid_model()->index(1, JournalView::potrazuje).data().toString(), "80.00");
    EXPECT_EQ(shown(*view_->grid_model()), rows_of(journal()));

    grid.clear();
    // The key is kept before the deletion, because the row moves from 2 to 1 when row 0 goes and
    // has to be recognised by its key afterwards.
    const QString last = view_->grid_model()->key_at(2);
    select_row(0);
    dialogs_.yes_no_answers.push_back(true);
    view_->obrisi_knjizenje();
    EXPECT_EQ(grid.resets.count(), 0);
    EXPECT_EQ(GridSignals::rows_of(grid.removed, false), (std::vector<std::pair<int, int>>{{0, 0}}));
    ASSERT_EQ(journal().size(), 2u);
    EXPECT_EQ(shown(*view_->grid_model()), rows_of(journal()));
    EXPECT_EQ(view_->grid_model()->key_at(1), last);

    grid.clear();
    // Row 1 used to be another line. If the positions kept for the lines did not move up with the
    // deletion, this edit would open the wrong line or redraw the wrong row.
    select_row(1);
    view_->izmeni_knjizenje();
    ASSERT_EQ(view_->update_target(), last.toStdString());
    f = view_->read_form();
    f.duguje = "5";
    view_->set_form(f);
    view_->post_button()->click();
    EXPECT_EQ(grid.resets.count(), 0);
    EXPECT_EQ(GridSignals::rows_of(grid.changed, true), (std::vector<std::pair<int, int>>{{1, 1}}))
        << "the rows after the deleted one still know their lines";
    EXPECT_EQ(shown(*view_->grid_model()), rows_of(journal()));
}

// Counts, by row, the cells a view asks the size of: what its column fit
// measures.
class MeasuredCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class still gives the size, so counting does not change how wide the columns
    // become.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        ++by_row[index.row()];
        return QStyledItemDelegate::sizeHint(option, index);
    }
    // sizeHint is const in Qt's interface, so the counter has to be mutable to be changed from it.
    mutable std::map<int, int> by_row;
};

class JournalGridOnScreenTest : public JournalViewTest {
protected:
    void before_page() override {
        Json lines = Json::object();
        for (int i = 0; i < 60; ++i) {
            const std::string id = "TXN_20250301_100000_" + std::to_string(i);
            lines[id] = {{"transaction_id", id}, {"datum", "2025-03-01"}, {"broj_dokumenta", "D-" + std::to_string(i / 2)},
                         {"opis", (i < 30 ? "Uplata " : "Uplata po izvodu banke za kupca broj ") + std::to_string(i)}, {"konto", i % 2 ? "6000" : "2410"},
                         {"duguje", i % 2 ? 0.0 : 100.0 + i}, {"potrazuje", i % 2 ? 100.0 + i - 1 : 0.0},
                         {"valuta", "RSD"}, {"period", "2025"}, {"klasa", i % 2 ? "REVENUE" : "ASSETS"}};
        }
        store_.put(DataSetId::accounting_knjizenja, lines);
    }
};

// Scrolled to lines further down, an edit of one of them measures that row's
// cells for the column fit, and the columns come out as wide as when every
// row in view is measured afresh.
TEST_F(JournalGridOnScreenTest, AfterAScrollAnEditMeasuresItsOneRowForTheColumnFit) {
    window_.resize(1000, 800);
    notebook_.resize(1000, 800);
    window_.show();
    tab_->notebook()->setCurrentWidget(view_);
    QTableView* grid = view_->grid();
    // setItemDelegate does not take ownership, so the grid is made the parent and deletes the
    // delegate with itself.
    auto* cells = new MeasuredCells(grid);
    grid->setItemDelegate(cells);
    // Called after the delegate is set and before anything is counted, so the first full measuring
    // of the rows in view is already done when the edit begins.
    vlx::ui::keep_columns_within_width(grid);
    QApplication::processEvents();
    const int in_view = grid->viewport()->height() / grid->rowHeight(0);
    ASSERT_GT(in_view, 5);

    grid->scrollTo(grid->model()->index(45, 0), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    // rowAt takes a height within the viewport, so twice the row height hits the third row from
    // the top. That keeps the edited row in view and off the edge.
    const int row = grid->rowAt(grid->rowHeight(0) * 2);
    ASSERT_GE(row, 40) << "the view shows lines further down";
    select_row(row);
    view_->izmeni_knjizenje();
    auto f = view_->read_form();
    // The amount is far wider than the others in its column, so the column fit has something to
    // change when the row is drawn again.
    f.potrazuje = "123456789.5";
    view_->set_form(f);
    QApplication::processEvents();
    // Opening the line and the waiting events may have measured cells too. The counts are emptied
    // just before the click, so they cover the update and the events that follow from it.
    cells->by_row.clear();
    view_->post_button()->click();
    QApplication::processEvents();
    // The edited row is taken out of a copy, and whatever is left was measured needlessly. The
    // original counts are still needed to show that the edited row was measured at all.
    std::map<int, int> others = cells->by_row;
    others.erase(row);
    EXPECT_TRUE(others.empty()) << "rows measured besides the edited one: " << ::testing::PrintToString(others);
    EXPECT_GT(cells->by_row[row], 0) << "the edited row is measured";

    std::vector<int> widths;
    for (int c = 0; c < grid->model()->columnCount(); ++c) widths.push_back(grid->columnWidth(c));
    QEvent style_changed(QEvent::StyleChange);  // every cell in view measured afresh
    QCoreApplication::sendEvent(grid->viewport(), &style_changed);
    std::vector<int> afresh;
    for (int c = 0; c < grid->model()->columnCount(); ++c) afresh.push_back(grid->columnWidth(c));
    // Measuring one row is a saving that must not change the outcome: the widths it leaves have to
    // equal those from measuring all cells in view.
    EXPECT_EQ(widths, afresh);
}

TEST_F(JournalViewTest, ASearchResultStaysAsTheUserLeftItThroughAnEditAPostingAndADeletion) {
    QAbstractItemModelTester tester(view_->grid_model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    add_balanced_draft();
    view_->knjizi_dokument();
    fill("2025-03-16", "2410", "7", "", "Treći");
    view_->knjizi_dokument();
    // Setting the text is enough to run the search. It keeps the two lines on 2410 out of the
    // three and leaves out the one on 6000.
    view_->search_field()->setText(QStringLiteral("konto:2410"));
    ASSERT_EQ(view_->grid_model()->rowCount(), 2);
    // The keys are noted so that the rows can be recognised later, when the edit has changed a
    // value and the deletion has moved a row.
    const QString first = view_->grid_model()->key_at(0), second = view_->grid_model()->key_at(1);
    GridSignals grid(view_->grid_model());

    select_row(1);
    view_->izmeni_knjizenje();
    auto f = view_->read_form();
    f.duguje = "9";
    view_->set_form(f);
    view_->post_button()->click();
    // This line would match konto:2410 too, yet it is not added to the result on show. The journal
    // grows to four lines while the grid stays at two.
    fill("2025-03-17", "2410", "3", "", "Četvrti");
    view_->knjizi_dokument();
    ASSERT_EQ(journal().size(), 4u);
    EXPECT_EQ(view_->grid_model()->rowCount(), 2) << "the posting is no row of the search";
    EXPECT_EQ(view_->grid_model()->key_at(0), first);
    EXPECT_EQ(view_->grid_model()->key_at(1), second);
    EXPECT_EQ(view_->grid_model()->index(1, JournalView::duguje).data().toString(), "9.00");

    // Deleting a found line takes its row out without running the search again; a new search would
    // bring in the line posted in the meantime and give two rows.
    select_row(0);
    dialogs_.yes_no_answers.push_back(true);
    view_->obrisi_knjizenje();
    ASSERT_EQ(view_->grid_model()->rowCount(), 1);
    EXPECT_EQ(view_->grid_model()->key_at(0), second);
    EXPECT_EQ(view_->grid_model()->index(0, JournalView::duguje).data().toString(), "9.00");
    EXPECT_EQ(grid.resets.count(), 0);
    EXPECT_EQ(view_->search_field()->text(), QStringLiteral("konto:2410"));

    // The reset draws the whole journal, and the line held back during the search appears with the
    // others.
    view_->reset_knjizenje_search();
    EXPECT_EQ(shown(*view_->grid_model()), rows_of(journal())) << "every line again";
}

TEST_F(JournalViewTest, SearchNarrowsAndResetShowsAll) {
    add_balanced_draft();
    view_->knjizi_dokument();
    // 60 is a part of 6000 and not of 2410, so one of the two lines is left.
    view_->search_field()->setText(QStringLiteral("konto:60"));
    EXPECT_EQ(view_->grid_model()->rowCount(), 1);
    view_->reset_knjizenje_search();
    EXPECT_EQ(view_->grid_model()->rowCount(), 2);
}

TEST_F(JournalViewTest, StatementsComputeExportAndSayWhenARangeIsEmpty) {
    add_balanced_draft();
    view_->knjizi_dokument();
    StatementsView* income = tab_->income_statement();
    ASSERT_NE(income, nullptr);
    QAbstractItemModelTester tester(income->detailed(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(income->detailed()->rowCount(), 1) << "the full refresh shows every income account";

    // The range holds the posting of 15 March 2025. The one income account is the revenue of 100,
    // which makes the first row of the analysis 100 percent.
    income->datum_od()->setText(QStringLiteral("2025-01-01"));
    income->datum_do()->setText(QStringLiteral("2025-12-31"));
    income->izracunaj();
    ASSERT_EQ(income->analysis()->rowCount(), 3);
    EXPECT_EQ(income->analysis()->index(0, 2).data().toString(), "100.00%");

    dialogs_.shown.clear();
    // The range is moved to a year without lines. Both tables have to be emptied, or the figures
    // of the earlier range would stand under the new dates, and the user is told why there is
    // nothing to see.
    income->datum_od()->setText(QStringLiteral("2030-01-01"));
    income->datum_do()->setText(QStringLiteral("2030-12-31"));
    income->izracunaj();
    EXPECT_EQ(income->detailed()->rowCount(), 0);
    EXPECT_EQ(income->summary()->rowCount(), 0);
    ASSERT_EQ(dialogs_.count("info"), 1u);
    EXPECT_EQ(dialogs_.shown.back().text.toStdString(), vlx::i18n::get_prevod("nema_knjizenja_u_periodu"));

    StatementsView* balance = tab_->balance_sheet();
    // The bank has 100 from the debit of 2410. The credit of 100 on revenue is no balance sheet
    // account, so it comes in as the result of the year and the two rows match.
    balance->datum_do()->setText(QStringLiteral("2025-12-31"));
    balance->izracunaj();
    ASSERT_EQ(balance->detailed()->rowCount(), 2) << "the bank, and the year's result";
    EXPECT_EQ(balance->detailed()->index(1, 1).data().toString().toStdString(),
              vlx::i18n::get_prevod("rezultat_godine"));
    EXPECT_EQ(balance->detailed()->index(1, 3).data().toString(), "100.00");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bilans"));
    // The chosen name has no extension and the export adds .xlsx, which is why the reader opens
    // the name with it. In the sheet, row 1 is the bank account.
    dialogs_.save_file_answers.push_back(file);
    balance->export_excel();
    vlx::test::xlsx::WorkbookReader book((file + ".xlsx").toStdString());
    EXPECT_EQ(book.cell(0, 1, 0).text, "2410");
    EXPECT_EQ(book.cell(0, 1, 2).text, "100.00");

    // No file name is queued for the first call, so it counts as cancelled. The number of dialogs
    // shown must stay the same, whereas the second call gets a name, writes the file and reports
    // it.
    const std::size_t shown = dialogs_.shown.size();
    income->quick_export_pdf();  // the dialog cancelled: nothing written, nothing shown
    EXPECT_EQ(dialogs_.shown.size(), shown);
    dialogs_.save_file_answers.push_back(dir.filePath(QStringLiteral("uspeh.pdf")));
    income->quick_export_pdf();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("uspeh.pdf"))));
    EXPECT_EQ(dialogs_.shown.back().kind, "info");
}

}  // namespace
