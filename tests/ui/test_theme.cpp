// The theme layer: ten named schemes, unknown names refused, switching at
// run time restyles the application.
#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

#include "ui/theme.h"

using namespace vlx::ui;

TEST(Theme, TenDistinctSchemesLastThreeDark) {
    const QStringList expected = {"flatly", "cosmo", "litera", "minty", "pulse", "sandstone", "yeti",
                                  "darkly", "superhero", "cyborg"};
    EXPECT_EQ(theme_names(), expected);
    // A set drops duplicates, so ten entries at the end prove that no two schemes share a primary
    // colour.
    QSet<QString> primaries;
    for (const auto& t : themes()) {
        primaries.insert(t.primary.name());
        const bool should_be_dark = t.name == "darkly" || t.name == "superhero" || t.name == "cyborg";
        EXPECT_EQ(t.dark, should_be_dark) << t.name.toStdString();
        // Lightness runs from 0 to 255, so the dark flag must agree with the window colour itself:
        // #222222 gives 34 and counts as dark, #ffffff gives 255 and does not.
        EXPECT_EQ(t.window.lightness() < 128, should_be_dark) << t.name.toStdString();
    }
    EXPECT_EQ(primaries.size(), 10);
}

TEST(Theme, SwitchingRestylesAndUnknownNamesChangeNothing) {
    ThemeStyle style(qApp);
    ASSERT_TRUE(style.theme_use("flatly"));
    EXPECT_EQ(qApp->palette().color(QPalette::Window), QColor("#ffffff"));
    ASSERT_TRUE(style.theme_use("darkly"));
    EXPECT_EQ(qApp->palette().color(QPalette::Window), QColor("#222222"));
    EXPECT_TRUE(qApp->styleSheet().contains("#375a7f"));
    // Set under one theme and checked after switching to another: the extra rules must survive the
    // switch and come last in the sheet.
    style.set_extra_style_sheet("QTabBar::tab { padding: 1px; }");
    ASSERT_TRUE(style.theme_use("cyborg"));
    EXPECT_TRUE(qApp->styleSheet().endsWith("QTabBar::tab { padding: 1px; }"));

    EXPECT_FALSE(style.theme_use("no-such-theme"));
    // Names are case-sensitive, and a refused name leaves the current theme in place.
    EXPECT_FALSE(style.theme_use("Flatly"));
    EXPECT_EQ(style.current(), "cyborg");
}
