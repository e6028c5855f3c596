// The progress dialog of long work: a cancel is heard only where the work may
// stop, counts past what the dialog holds still rise to its end, and the
// widget that started the work is disabled while it runs and enabled after.
#include <limits>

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
