// The status line the pages share, with the choices a page makes for it:
// kinds it leaves unsaid, a line hidden while it says nothing, a clearing of
// its own; and a line whose label is gone says nothing.
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/status_line.h"

using vlx::core::MessageKind;
using vlx::ui::StatusLine;

TEST(StatusLine, ALineForWhatNeedsAttentionOnlyShowsWhileItHoldsOne) {
    QLabel label;
    label.hide();
    StatusLine line;
    line.attach(&label);
    line.hide_when_empty();
    line.set_shown_kinds([](MessageKind kind) { return kind == MessageKind::warning || kind == MessageKind::error; });

    line.show_message("saved", MessageKind::info, 50);
    EXPECT_TRUE(label.isHidden()) << "a notice is left unsaid";
    EXPECT_TRUE(label.text().isEmpty());

    line.show_message("check the quantity", MessageKind::warning, 50);
    EXPECT_FALSE(label.isHidden());
    EXPECT_EQ(label.text(), "check the quantity");
    EXPECT_EQ(label.styleSheet(), "color: orange;");
    line.show_message("saved", MessageKind::success, 50);
    EXPECT_EQ(label.text(), "check the quantity") << "a turned-down kind leaves the message standing";

    QTest::qWait(150);
    EXPECT_TRUE(label.text().isEmpty());
    EXPECT_TRUE(label.isHidden());

    line.show_message("not stored", MessageKind::error, 50);
    EXPECT_EQ(label.styleSheet(), QStringLiteral("color: %1;").arg(QLatin1String(vlx::ui::ERROR_COLOUR)));
}

TEST(StatusLine, ItsOwnClearingRunsInsteadOfEmptyingAndAGoneLabelHearsNothing) {
    QLabel label;
    StatusLine line;
    line.attach(&label);
    line.set_delay_ms(30);
    int cleared = 0;
    line.set_clear([&cleared] { ++cleared; });
    line.show_message("report below");
    QTest::qWait(120);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(label.text(), "report below") << "the page's clearing decides";

    auto* gone = new QLabel;
    line.attach(gone);
    delete gone;
    line.show_message("nobody reads this");
    EXPECT_EQ(line.label(), nullptr);
}
