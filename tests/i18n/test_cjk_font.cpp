// The default font that shows Chinese. The font database needs a GUI
// application, so this test program brings its own.
#include <QFontDatabase>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "i18n/jezici.h"

namespace vlx::i18n {
namespace {

TEST(CjkFont, FirstInstalledCandidateBecomesTheDefaultFamily) {
    std::optional<QString> expected;
    for (const auto& family : cjk_font_candidates()) {
        if (QFontDatabase::hasFamily(family)) {
            expected = family;
            break;
        }
    }
    ASSERT_TRUE(expected) << "no CJK font installed (the set-up script installs fonts-wqy-microhei)";
    QFont before = QGuiApplication::font();
    before.setPointSize(13);
    QGuiApplication::setFont(before);

    const auto set = ensure_cjk_font();
    ASSERT_TRUE(set);
    EXPECT_EQ(*set, *expected);
    EXPECT_EQ(QGuiApplication::font().family(), *expected);
    EXPECT_EQ(QGuiApplication::font().pointSize(), 13) << "size stays";
    // The family really draws Chinese.
    EXPECT_TRUE(QFontDatabase::writingSystems(*set).contains(QFontDatabase::SimplifiedChinese));
}

}  // namespace
}  // namespace vlx::i18n
