// Every page's status line in the real window: a message shown while an
// earlier one waits to be cleared stays its whole delay, and then goes (the
// document pages' lines clear through the same shared helper); a refusal is
// in the colour of an error; the backup page's outcome that only its status
// log tells is in view when the action ends.
#include <functional>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTest>
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/startup.h"
#include "finance/bankovni_racun_tab.h"
#include "finance/finansije_tab.h"
#include "masterdata/cenovnik_tab.h"
#include "production/gotovi_proizvodi_tab.h"
#include "production/work_orders_tab.h"
#include "stock/zalihe_tab.h"
#include "support/dialog_seen.h"
#include "system/backup_tab.h"
#include "support/fake_dialogs.h"
#include "support/shown_texts.h"
#include "support/window_test.h"
#include "support/workdir.h"
#include "ui/notebook.h"
#include "ui/progress_dialog.h"
#include "ui/status_line.h"
#include "ui/theme.h"

using namespace vlx::app;

namespace {

// The fixture adds nothing to WindowTest; the tests take from it start(), which hands each of them
// a MainWindow to work on and gives back a return code.
class StatusLinesTest : public vlx::test::WindowTest {};

// The delay of the test: the first message is shown at 0, the second at
// half of it (as a refusal 1.5 s after a 3 s success message).
constexpr int kDelay = 1000;

// One page of the table: `show` puts a message on the page's line and is called twice, `label`
// finds the widget the message is read from, and `page` only names the page in a failure. The test
// calls `show` before `label`, so the page has been made current by the time its label is looked
// up.
struct StatusLine {
    const char* page;
    std::function<void(MainWindow&, const QString&)> show;
    std::function<QLabel*(MainWindow&)> label;
};

// Returns null when the window's page under `field` is not a Page. Otherwise the page is also made
// the notebook's current one, so a caller can reach for its widgets straight away.
template <class Page>
Page* page_of(MainWindow& w, std::string_view field) {
    auto* page = dynamic_cast<Page*>(w.page(field));
    if (page) w.notebook->setCurrentWidget(page->page());  // built when first shown
    return page;
}

// Finds a label by its object name, for pages whose label is not taken from an accessor here. It
// does not switch to the page, so page_of must have run for the same field first. The result is
// null when no child label has that name, which the callers' ASSERT_NE catches.
QLabel* named(MainWindow& w, std::string_view field, const char* name) {
    return w.page(field)->page()->findChild<QLabel*>(QString::fromLatin1(name));
}

// `add` does the whole refused action and returns the label, so the test can read text and colour
// from it without knowing the page's form.
struct Refusal {
    const char* page;
    // Types into the page's form and presses its add: the line it said it on.
    std::function<QLabel*(MainWindow&)> add;
};

}  // namespace

TEST_F(StatusLinesTest, ASecondMessageStaysItsWholeDelay) {
    using namespace vlx;
    // The kind of message differs between entries, but this test looks only at the text and at
    // when it goes.
    const StatusLine lines[] = {
            {"cenovnik_tab",
             [](MainWindow& w, const QString& m) {
                 page_of<masterdata::CenovnikTab>(w, "cenovnik_tab")
                         ->status_line()
                         .show_message(m, core::MessageKind::info, kDelay);
             },
             [](MainWindow& w) { return page_of<masterdata::CenovnikTab>(w, "cenovnik_tab")->status_label(); }},
            {"zalihe_tab",
             [](MainWindow& w, const QString& m) {
                 page_of<stock::ZaliheTab>(w, "zalihe_tab")
                         ->status_line()
                         .show_message(m, core::MessageKind::info, kDelay);
             },
             [](MainWindow& w) { return page_of<stock::ZaliheTab>(w, "zalihe_tab")->status_label(); }},
            {"gotovi_proizvodi_tab",
             [](MainWindow& w, const QString& m) {
                 page_of<production::GotoviProizvodiTab>(w, "gotovi_proizvodi_tab")
                         ->status_line()
                         .show_message(m, core::MessageKind::error, kDelay);
             },
             [](MainWindow& w) { return named(w, "gotovi_proizvodi_tab", "status"); }},
            {"finansije_tab",
             [](MainWindow& w, const QString& m) {
                 page_of<finance::FinansijeTab>(w, "finansije_tab")
                         ->status_line()
                         .show_message(m, core::MessageKind::info, kDelay);
             },
             [](MainWindow& w) { return page_of<finance::FinansijeTab>(w, "finansije_tab")->status_label(); }},
            {"bankovni_racun_tab",
             [](MainWindow& w, const QString& m) {
                 page_of<finance::BankovniRacunTab>(w, "bankovni_racun_tab")
                         ->status_line()
                         .show_message(m, core::MessageKind::info, kDelay);
             },
             [](MainWindow& w) {
                 return page_of<finance::BankovniRacunTab>(w, "bankovni_racun_tab")->status_label();
             }},
            {"work_orders_tab",
             [](MainWindow& w, const QString& m) {
                 auto* page = page_of<production::WorkOrdersTab>(w, "work_orders_tab");
                 // Here the delay belongs to the page and show_message is given the text alone, so
                 // it has to be set before the message is shown.
                 page->set_message_delay_ms(kDelay);
                 page->status_line().show_message(m);
             },
             [](MainWindow& w) { return named(w, "work_orders_tab", "status"); }},
    };
    // An ASSERT inside this lambda leaves only the lambda, so the remaining pages are skipped
    // while the return code below is still checked.
    const int rc = start([&](MainWindow& w) {
        for (const auto& line : lines) {
            line.show(w, QStringLiteral("Material successfully added"));
            QLabel* label = line.label(w);
            ASSERT_NE(label, nullptr) << line.page;
            // Started once the first message is already up, and used to measure how long ago the
            // second one was shown.
            QElapsedTimer clock;
            clock.start();
            // qWait keeps the event loop running, so the timers that clear the lines can fire
            // during the wait; a plain sleep would hold them back.
            QTest::qWait(kDelay / 2);
            line.show(w, QStringLiteral("Please fill all required fields"));
            const qint64 second_at = clock.elapsed();
            // With a delay of 1000 ms the second message comes at about 500 and this wait ends at
            // about 1250: past 1000, where the first message's clearing was due, and before 1500,
            // where the second's is.
            QTest::qWait(kDelay / 2 + kDelay / 4);  // past the first message's delay
            // Normally some 750 ms have passed since the second message, under the limit of 950.
            // When the wait overran that, the second message may rightly be gone, so its text is
            // not checked.
            if (clock.elapsed() - second_at < kDelay - 50) {  // too slow a machine says nothing here
                EXPECT_EQ(label->text(), QStringLiteral("Please fill all required fields")) << line.page;
            }
            // Ends at about 1750 ms, some 250 after the second message was due to go, so the line
            // must be empty whether or not the check above was made.
            QTest::qWait(kDelay / 2);
            EXPECT_TRUE(label->text().isEmpty()) << line.page << ": the second message's delay ran out";
        }
    });
    EXPECT_EQ(rc, 0);
}

// A refusal on a status line is in the colour of an error, never in the
// green of a confirmation: each page is given a number that does not read
// and asked to add.
TEST_F(StatusLinesTest, ARefusalIsInTheErrorColourOnEveryPage) {
    using namespace vlx;
    // Declared outside start() because the bank accounts entry holds a reference to it and the
    // message boxes are counted on it after the loop.
    vlx::test::FakeDialogs dialogs;
    // Each entry puts the word "pet" where a number belongs. The wording of the refusals is not
    // compared, so a page may change its text without breaking this test.
    const Refusal refusals[] = {
            {"price list",
             [](MainWindow& w) -> QLabel* {
                 auto* page = page_of<masterdata::CenovnikTab>(w, "cenovnik_tab");
                 page->naziv_entry()->setText("Karton");
                 page->cena_entry()->setText("pet");
                 page->dodaj_materijal();
                 return page->status_label();
             }},
            {"material stock",
             [](MainWindow& w) -> QLabel* {
                 auto* page = page_of<stock::ZaliheTab>(w, "zalihe_tab");
                 page->material_combo()->setEditText("Karton");
                 page->quantity_field()->setText("pet");
                 page->date_field()->setText("2024-05-01");
                 page->dodaj_ulaz_zalihe();
                 return page->status_label();
             }},
            {"finances",
             [](MainWindow& w) -> QLabel* {
                 auto* page = page_of<finance::FinansijeTab>(w, "finansije_tab");
                 page->prihod_form().opis->setText("Prodaja");
                 page->prihod_form().osnovica->setText("pet");
                 page->dodaj_prihod();
                 return page->status_label();
             }},
            {"bank accounts",
             [&dialogs](MainWindow& w) -> QLabel* {
                 auto* page = page_of<finance::BankovniRacunTab>(w, "bankovni_racun_tab");
                 // Assigned before the add runs, so that a text prompt during it finds its answer
                 // waiting.
                 dialogs.text_answers = {QStringLiteral("160-1")};
                 page->banka_entry()->setText("Banka");
                 page->naziv_entry()->setText("Tekući");
                 page->stanje_entry()->setText("pet");
                 page->dodaj_bankovni_racun();
                 return page->status_label();
             }},
            {"work orders",
             [](MainWindow& w) -> QLabel* {
                 auto* page = page_of<production::WorkOrdersTab>(w, "work_orders_tab");
                 // The field is looked up by object name; the null check keeps a missing one from
                 // crashing the run before the other pages are tried.
                 auto* quantity = page->page()->findChild<QLineEdit*>(QStringLiteral("kolicina"));
                 if (quantity) quantity->setText("pet");
                 page->dodaj_work_order();
                 return named(w, "work_orders_tab", "status");
             }},
            {"finished goods",
             [](MainWindow& w) -> QLabel* {
                 auto* page = page_of<production::GotoviProizvodiTab>(w, "gotovi_proizvodi_tab");
                 auto* quantity = page->page()->findChild<QLineEdit*>(QStringLiteral("kolicina"));
                 if (quantity) quantity->setText("pet");
                 page->dodaj_gotov_proizvod();
                 return named(w, "gotovi_proizvodi_tab", "status");
             }},
    };
    const int rc = start([&](MainWindow& w) {
        // Comes before the first add, so that whatever a page says through a dialog is recorded in
        // `dialogs` and reaches the count below.
        vlx::test::answer_on_every_page(w, &dialogs);
        for (const Refusal& refusal : refusals) {
            SCOPED_TRACE(refusal.page);
            test::settle();
            QLabel* line = refusal.add(w);
            ASSERT_NE(line, nullptr);
            EXPECT_FALSE(line->text().isEmpty()) << "the refusal is on the status line";
            // Compared by name, as "#rrggbb" text, so a failure prints two readable colours.
            EXPECT_EQ(vlx::test::text_colour(line).name(), QColor(vlx::ui::ERROR_COLOUR).name())
                    << line->text().toStdString();
        }
        // Counted once for all the pages together: a single box from one of them is enough to
        // fail.
        EXPECT_EQ(dialogs.count("error") + dialogs.count("warning") + dialogs.count("info"), 0U)
                << "no message box instead";
    });
    EXPECT_EQ(rc, 0);
}

// At the start size the backup page's status log lies below what the page
// shows; a cancelled ZIP backup, which says so only there, brings its line
// into view.
TEST_F(StatusLinesTest, TheCancelOfAZipBackupIsInViewAtTheStartSize) {
    using namespace vlx;
    vlx::test::FakeDialogs dialogs;
    // Lives outside start(), so the folder is there for the whole run; QTemporaryDir removes it
    // with its contents at the end.
    QTemporaryDir target;
    const int rc = start([&](MainWindow& w) {
        // The window gets its size before the page is first shown. The test depends on it: in a
        // taller window the log could be in view from the start.
        w.root->resize(1000, 500);
        auto* page = page_of<system::BackupTab>(w, "backup_tab");
        ASSERT_NE(page, nullptr);
        page->set_dialogs(&dialogs);
        vlx::test::settle();
        auto* area = page->page()->findChild<QScrollArea*>();
        QPlainTextEdit* log = page->status_text();
        ASSERT_NE(area, nullptr);
        ASSERT_NE(log, nullptr);
        // Takes the caret's rectangle at the end of the log's document and asks two things: that
        // the log itself is scrolled to it, and that the page around the log is scrolled so that
        // it shows. Either alone could hold while the user sees nothing. cursorRect is in the
        // coordinates of the log's viewport, hence the mapping to the scroll area's viewport for
        // the second question.
        const auto newest_line_in_view = [&] {
            QTextCursor end(log->document());
            end.movePosition(QTextCursor::End);
            const QRect line = log->cursorRect(end);
            const QRect on_page(log->viewport()->mapTo(area->viewport(), line.topLeft()), line.size());
            return log->viewport()->rect().contains(line) && area->viewport()->rect().contains(on_page);
        };
        // Without this the check at the end would prove nothing, as a line already in view needs
        // no scrolling.
        ASSERT_FALSE(newest_line_in_view()) << "the page opens with its status log out of view";

        dialogs.folder_answers.push_back(target.path());
        // Cancels each progress dialog the observer is given. It must be set before the click,
        // since click() runs the button's directly connected slots before it returns.
        ui::WorkProgress::set_observer([](QProgressDialog& dialog) { dialog.cancel(); });
        page->page()->findChild<QPushButton*>(QStringLiteral("backup_u_folder"))->click();
        // The observer is set on the class and not on this page, so it is taken off again before
        // it can cancel the work of a later test.
        ui::WorkProgress::set_observer({});
        vlx::test::settle();
        // Only the end of the newest line is compared, which leaves room for something in front of
        // the message.
        EXPECT_TRUE(log->document()->lastBlock().text().endsWith("The ZIP backup was cancelled; no file was left behind"))
                << log->document()->lastBlock().text().toStdString();
        EXPECT_TRUE(newest_line_in_view());
        EXPECT_TRUE(dialogs.shown.empty()) << "said once, on the page";
    });
    EXPECT_EQ(rc, 0);
}
