// The progress dialog of long work: a cancel is heard only where the work may
// stop, counts past what the dialog holds still rise to its end, the dialog
// is up half a second into the work however its steps count (or at once
// when asked), and the widget that started the work is disabled while it
// runs and enabled after.
#include <chrono>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <gtest/gtest.h>

#include "ui/progress_dialog.h"

namespace vlx::ui {
namespace {

TEST(WorkProgress, ACancelStopsOnlyWorkThatMayStop) {
    ASSERT_NE(QApplication::instance(), nullptr);
    for (const auto cancel : {WorkProgress::Cancel::allowed, WorkProgress::Cancel::never}) {
        WorkProgress progress(nullptr, QStringLiteral("Exporting"), cancel);
        const auto step = progress.callback();
        EXPECT_TRUE(step(1, 10));
        EXPECT_EQ(progress.dialog().windowTitle(), QStringLiteral("Exporting"));
        EXPECT_EQ(progress.dialog().windowModality(), Qt::WindowModal);
        EXPECT_EQ(progress.dialog().minimumDuration(), 500);
        progress.dialog().cancel();
        const bool may_stop = cancel == WorkProgress::Cancel::allowed;
        EXPECT_EQ(step(2, 10), !may_stop);
        EXPECT_EQ(progress.canceled(), may_stop);
    }
}

TEST(WorkProgress, TotalsBeyondTheDialogsRangeStillReachItsEnd) {
    WorkProgress progress(nullptr, QStringLiteral("Copying"), WorkProgress::Cancel::never);
    const std::size_t huge = std::size_t{3} * std::numeric_limits<int>::max();
    const auto step = progress.callback();
    step(huge / 2, huge);
    EXPECT_GT(progress.dialog().value(), 0);
    EXPECT_LT(progress.dialog().value(), progress.dialog().maximum());
    step(huge, huge);
    EXPECT_EQ(progress.dialog().value(), progress.dialog().maximum());
}

// Steps that repeat their count (work that cannot tell how far it has got)
// or that came fast at first leave the dialog's own guess of the time left
// short of half a second: it is up at the first step past it all the same.
TEST(WorkProgress, TheDialogIsUpAtTheFirstStepPastHalfASecondHoweverTheStepsCount) {
    struct Case {
        const char* name;
        std::size_t done_at_first, done_later, total;
    };
    const Case cases[] = {
        {"the count repeats", 3, 3, 10},
        {"no count at all", 0, 0, 0},
        {"nearly done early, then slow", 9, 9, 10},
    };
    std::vector<std::unique_ptr<WorkProgress>> running;
    for (const auto& c : cases) {
        running.push_back(std::make_unique<WorkProgress>(nullptr, QStringLiteral("Packing"), WorkProgress::Cancel::never));
        running.back()->callback()(c.done_at_first, c.total);
        EXPECT_FALSE(running.back()->dialog().isVisible()) << c.name << ": work under half a second shows nothing";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(550));
    for (std::size_t i = 0; i < running.size(); ++i) {
        running[i]->callback()(cases[i].done_later, cases[i].total);
        EXPECT_TRUE(running[i]->dialog().isVisible()) << cases[i].name;
    }

    WorkProgress at_once(nullptr, QStringLiteral("Laying out"), WorkProgress::Cancel::allowed, WorkProgress::Show::at_once);
    EXPECT_TRUE(at_once.dialog().isVisible()) << "up before the first step";
}

TEST(WithProgress, TheStartingButtonIsDisabledWhileTheWorkRunsAndTheCancelIsTold) {
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Export"), &window);
    bool enabled_during = true;
    bool canceled = false;
    WorkProgress::set_observer([](QProgressDialog& dialog) { dialog.cancel(); });
    const int result = with_progress(
            button, QStringLiteral("Exporting"), WorkProgress::Cancel::allowed,
            [&](const core::Progress& progress) {
                enabled_during = button->isEnabled();
                return progress(1, 2) ? 1 : 0;
            },
            &canceled);
    WorkProgress::set_observer({});
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(canceled);
    EXPECT_FALSE(enabled_during);
    EXPECT_TRUE(button->isEnabled());
}

}  // namespace
}  // namespace vlx::ui
