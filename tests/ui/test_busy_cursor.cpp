// The busy cursor over long work: nested scopes each end their own, and the
// normal cursor comes back over it while the work asks the user something.
#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "ui/busy_cursor.h"

namespace vlx::ui {
namespace {

Qt::CursorShape shape() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::BlankCursor;  // blank: no override
}

TEST(BusyCursor, ScopesNestAndANormalCursorShowsOverThem) {
    ASSERT_NE(QGuiApplication::instance(), nullptr);
    EXPECT_FALSE(BusyCursor::shown());
    {
        const NormalCursor nothing_busy;  // no busy cursor: no override either
        EXPECT_EQ(shape(), Qt::BlankCursor);
    }
    {
        const BusyCursor outer;
        EXPECT_TRUE(BusyCursor::shown());
        EXPECT_EQ(while_busy([] { return BusyCursor::shown(); }), true);
        EXPECT_TRUE(BusyCursor::shown()) << "the inner scope ended only its own";
        {
            const NormalCursor asking;
            EXPECT_EQ(shape(), Qt::ArrowCursor);
            EXPECT_FALSE(BusyCursor::shown());
        }
        EXPECT_TRUE(BusyCursor::shown());
    }
    EXPECT_FALSE(BusyCursor::shown());
    EXPECT_EQ(shape(), Qt::BlankCursor);
}

}  // namespace
}  // namespace vlx::ui
