// The export every page offers: the path chosen is completed before the work
// sees it, a cancel is said only as a cancel (and only when the page has a
// text for it), a failure as an error with its reason, the success with the
// path written; in boxes or on a status line.
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <gtest/gtest.h>

#include "i18n/jezici.h"
#include "core/config_manager.h"
#include "core/utils_storage.h"
#include "support/fake_dialogs.h"
#include "support/workdir.h"
#include "ui/export_with_progress.h"
#include "ui/status_line.h"

namespace vlx::ui {
namespace {

using i18n::prevod;

// The fake passed in receives the boxes, so a test reads the outcome from it afterwards. Leaving
// canceled out passes a null string, which makes a cancel silent.
Export boxed(QWidget* widget, test::FakeDialogs& dialogs, QString canceled = {}) {
    Export how;
    how.widget = widget;
    how.progress_title = QStringLiteral("Exporting");
    how.told = ExportTold::in_boxes(dialogs);
    how.canceled = std::move(canceled);
    how.failed = [](const core::Failure& failure) { return "Not written: " + QString::fromStdString(failure.text()); };
    how.done = [](const QString& path) { return "Written to " + path; };
    return how;
}

TEST(ExportWithProgress, TheChosenPathIsCompletedBeforeTheWorkSeesIt) {
    struct Case {
        const char* name;
        std::function<QString(const QString&)> complete;
        QString chosen, written;
    };
    // A foreign suffix is not replaced: ending_with(".pdf") turns out/report.txt into
    // out/report.txt.pdf, while suffix_when_none(".xlsx") leaves out/report.csv alone. In
    // out.d/report the dot belongs to the folder, so the name still counts as having no suffix and
    // gets .xlsx.
    const std::vector<Case> cases = {
        {"a missing suffix is added", ending_with(".pdf"), "out/report", "out/report.pdf"},
        {"the suffix in another case is kept", ending_with(".pdf"), "out/report.PDF", "out/report.PDF"},
        {"another suffix is not the one asked", ending_with(".pdf"), "out/report.txt", "out/report.txt.pdf"},
        {"any suffix is kept when only a missing one is added", suffix_when_none(".xlsx"), "out/report.csv",
         "out/report.csv"},
        {"no suffix at all gets one", suffix_when_none(".xlsx"), "out.d/report", "out.d/report.xlsx"},
        {"nothing to complete", nullptr, "out/report", "out/report"},
    };
    for (const auto& c : cases) {
        test::FakeDialogs dialogs;
        dialogs.save_file_answers.push_back(c.chosen);
        QString seen;
        const QString written = export_with_progress(
                boxed(nullptr, dialogs), dialogs,
                {.title = QStringLiteral("Save"), .filter = QStringLiteral("*.pdf"), .complete = c.complete},
                [&](const QString& path, const core::Progress&) {
                    // The path is taken down inside the work and compared apart from the returned
                    // one, since a path completed only for the result would still send the work to
                    // the wrong name.
                    seen = path;
                    // A plain Status names no file, so the path told and returned is the one the
                    // work was given.
                    return core::Status{};
                });
        EXPECT_EQ(seen, c.written) << c.name;
        EXPECT_EQ(written, c.written) << c.name;
        ASSERT_EQ(dialogs.shown.size(), 1u) << c.name;
        EXPECT_EQ(dialogs.shown[0].kind, "info");
        EXPECT_EQ(dialogs.shown[0].title, prevod("uspeh"));
        EXPECT_EQ(dialogs.shown[0].text, "Written to " + c.written) << c.name;
    }
}

TEST(ExportWithProgress, NoPathChosenRunsNothingAndSaysNothing) {
    test::FakeDialogs dialogs;
    bool ran = false;
    // No answer is queued in the fake, which stands for a save question closed without a path. The
    // empty return is how the caller learns that nothing was written.
    const QString written = export_with_progress(boxed(nullptr, dialogs), dialogs, {.title = QStringLiteral("Save")},
                                                 [&](const QString&, const core::Progress&) {
                                                     ran = true;
                                                     return core::Status{};
                                                 });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(written.isEmpty());
    EXPECT_TRUE(dialogs.shown.empty());
}

// The work stops at the cancel; a failure it reports then is the cancel, not
// an error. A failure without a cancel is an error with its reason.
TEST(ExportWithProgress, ACancelIsSaidAsACancelOnlyAndAFailureAsAnError) {
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Export"), &window);
    // The return type has to be written out, because an empty brace gives a lambda nothing to
    // deduce from. After the cancel progress(1, 2) returns false and the work reports its stop as
    // a failure; had it returned true, the export would end as a success.
    const auto stops_at_cancel = [&](const QString&, const core::Progress& progress) -> core::Status {
        EXPECT_FALSE(button->isEnabled()) << "the button is off while the work runs";
        if (!progress(1, 2)) return core::fail("test_only_stopped", "Stopped");
        return {};
    };
    // export_to makes its dialog itself, so the observer is the way to cancel it from here. It is
    // set for the whole class, not for one export, and serves both rounds of the loop.
    WorkProgress::set_observer([](QProgressDialog& dialog) { dialog.cancel(); });
    for (const QString& said : {QString(), QStringLiteral("The export was cancelled")}) {
        test::FakeDialogs dialogs;
        EXPECT_TRUE(export_to(boxed(button, dialogs, said), QStringLiteral("a.pdf"), stops_at_cancel).isEmpty());
        if (said.isEmpty()) {
            EXPECT_TRUE(dialogs.shown.empty());
        } else {
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].kind, "info");
            EXPECT_EQ(dialogs.shown[0].title, prevod("info"));
            EXPECT_EQ(dialogs.shown[0].text, said);
        }
    }
    // Taken off before the next export, which would otherwise be cancelled too and could have its
    // failure told as a cancel.
    WorkProgress::set_observer({});
    EXPECT_TRUE(button->isEnabled());

    test::FakeDialogs dialogs;
    // A cancel text is given although nothing is cancelled, so a failure mistaken for a cancel
    // would show up as an info box.
    const QString written = export_to(boxed(button, dialogs, QStringLiteral("cancelled")), QStringLiteral("a.pdf"),
                                      [](const QString&, const core::Progress&) -> core::Status {
                                          return core::fail("test_only_disk_full", "the disk is full");
                                      });
    EXPECT_TRUE(written.isEmpty());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "error");
    EXPECT_EQ(dialogs.shown[0].title, prevod("greska"));
    EXPECT_EQ(dialogs.shown[0].text, "Not written: the disk is full");
}

// The database the program has open, or a journal file of it, is never
// written over: refused as a failure before any work.
class ExportOverTheStore : public test::WorkdirTest {};

TEST_F(ExportOverTheStore, TheOpenDatabaseIsNoExportTarget) {
    // Both calls are made for their effect, their results unused: the store has to be open before
    // a path can be refused as the open database.
    core::get_config();
    core::storage();
    Json none = Json::array();
    ASSERT_TRUE(core::save_set(core::DataSetId::kupci, none));
    const std::string before = workdir_->read("velmora.db");
    // The second target differs from the plain name in two ways, a leading ./ and the journal
    // ending, so comparing the text with velmora.db alone would not catch it.
    for (const char* target : {"velmora.db", "./velmora.db-journal"}) {
        test::FakeDialogs dialogs;
        bool ran = false;
        // The target goes straight to export_to, past the save question, so the refusal has to
        // come from the export itself.
        const QString written = export_to(boxed(nullptr, dialogs), QString::fromLatin1(target),
                                          [&](const QString&, const core::Progress&) {
                                              ran = true;
                                              return core::Status{};
                                          });
        EXPECT_FALSE(ran) << target;
        EXPECT_TRUE(written.isEmpty()) << target;
        ASSERT_EQ(dialogs.shown.size(), 1u) << target;
        EXPECT_EQ(dialogs.shown[0].kind, "error") << target;
        EXPECT_TRUE(dialogs.shown[0].text.startsWith("Not written: ")) << dialogs.shown[0].text.toStdString();
        EXPECT_TRUE(dialogs.shown[0].text.contains("is the database the program has open")) << target;
    }
    // Comparing the whole content also catches a file that was opened and emptied without the work
    // running.
    EXPECT_EQ(workdir_->read("velmora.db"), before);
}

// Work that names its file itself tells that name; the status line shows the
// success in the page's kind and a failure in the error colour.
TEST(ExportWithProgress, OnAStatusLineTheSuccessTellsThePathTheWorkWrote) {
    QLabel label;
    StatusLine line;
    line.attach(&label);
    Export how;
    how.progress_title = QStringLiteral("Exporting");
    how.told = ExportTold::on_status_line(line, core::MessageKind::info);
    how.failed = [](const core::Failure& failure) { return QString::fromStdString(failure.text()); };
    how.done = [](const QString& path) { return "Saved " + path; };

    // The work is given orders and returns orders.pdf as its value. That value, not the path
    // passed in, is what export_to returns and hands to done, giving "Saved orders.pdf".
    const QString written = export_to(how, QStringLiteral("orders"), [](const QString& path, const core::Progress&) {
        return core::Result<std::string>(path.toStdString() + ".pdf");
    });
    EXPECT_EQ(written, "orders.pdf");
    EXPECT_EQ(label.text(), "Saved orders.pdf");
    EXPECT_TRUE(label.styleSheet().contains("blue")) << label.styleSheet().toStdString();

    // The same line is used again, so the failure has to replace both the success text and its
    // colour.
    export_to(how, QStringLiteral("orders"), [](const QString&, const core::Progress&) -> core::Result<std::string> {
        return core::fail("test_only_file_locked", "the file is open elsewhere");
    });
    EXPECT_EQ(label.text(), "the file is open elsewhere");
    EXPECT_TRUE(label.styleSheet().contains(ERROR_COLOUR)) << label.styleSheet().toStdString();
}

}  // namespace
}  // namespace vlx::ui
