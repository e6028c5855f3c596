// Developer tags, the clean button, the status-bar clock and the tab look.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/status_indicators.h"

using namespace vlx::ui;

namespace {
// Sets DEBUG_UI for the enclosing scope, with a null value meaning unset. The destructor removes
// the variable and does not put back an earlier value, so each test starts by choosing its own
// setting.
struct DebugUi {
    explicit DebugUi(const char* value) {
        if (value) qputenv("DEBUG_UI", value); else qunsetenv("DEBUG_UI");
    }
    ~DebugUi() { qunsetenv("DEBUG_UI"); }
};
}  // namespace

TEST(TextCleaning, LeadingTagRules) {
    DebugUi off(nullptr);
    struct Case { const char* in; const char* out; };
    // Each pair is input and expected text. A tag goes only when it is known, in capitals, at the
    // very start and followed by a space; otherwise the text comes back unchanged.
    const Case cases[] = {
        {"[OK] Sačuvaj", "Sačuvaj"},
        {"[DATA] [LIST] Dva", "[LIST] Dva"},   // only the first tag
        {"[ok] mala slova", "[ok] mala slova"},
        {"[OK]bez razmaka", "[OK]bez razmaka"},
        {"Tekst [OK] u sredini", "Tekst [OK] u sredini"},
        {"[IDEA] nepoznat", "[IDEA] nepoznat"},
        {"[SEARCH] Traži", "Traži"},
        {"[SAVE] Sačuvaj izmenu", "Sačuvaj izmenu"},
        {"[CANCEL] Otkaži", "Otkaži"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(strip_leading_tag(c.in), c.out) << c.in;
        EXPECT_EQ(shown_text(c.in), c.out) << c.in;
    }
    // With the variable now set, shown_text keeps the tag that the loop above saw it remove.
    DebugUi on("true");
    EXPECT_EQ(shown_text("[SAVE] Sačuvaj izmenu"), "[SAVE] Sačuvaj izmenu");
}

TEST(TextCleaning, CleanButtonRemovesEveryOccurrenceOfItsFirstFiveTags) {
    DebugUi off(nullptr);
    // Unlike strip_leading_tag, this also takes a tag from the middle of the text, along with its
    // following space, so no double space remains.
    EXPECT_EQ(clean_button_text("[DATA] Izvoz [DATA] sve"), "Izvoz sve");
    EXPECT_EQ(clean_button_text("[FILE] Otvori"), "[FILE] Otvori");
    QWidget parent;
    int clicks = 0;
    QPushButton* b = create_clean_button(&parent, "[REFRESH] Osveži", [&] { ++clicks; });
    EXPECT_EQ(b->text(), "Osveži");
    b->click();
    EXPECT_EQ(clicks, 1);
}

TEST(TextCleaning, WalkTouchesCaptionsOnlyAndHonoursDebugUi) {
    auto build = [](QWidget& root) {
        auto* label = new QLabel("[NOTE] Napomena", &root);
        auto* group = new QGroupBox("[LIST] Lista", &root);
        // The button's parent is the group box, not the root, so the walk has to go deeper than
        // direct children to reach it.
        auto* inner = new QPushButton("[OK] U grupi", group);
        // A line edit holds what the user typed, so its text must survive even when it looks like
        // a tag.
        auto* edit = new QLineEdit("[OK] unos", &root);
        return std::tuple{label, group, inner, edit};
    };
    {
        DebugUi off(nullptr);
        QWidget root;
        auto [label, group, inner, edit] = build(root);
        sanitize_widget_texts(&root);
        EXPECT_EQ(label->text(), "Napomena");
        EXPECT_EQ(group->title(), "Lista");
        EXPECT_EQ(inner->text(), "U grupi");
        EXPECT_EQ(edit->text(), "[OK] unos");
    }
    // The value is matched whatever its letter case.
    for (const char* keep : {"TRUE", "true", "True"}) {
        DebugUi on(keep);
        QWidget root;
        auto [label, group, inner, edit] = build(root);
        sanitize_widget_texts(&root);
        EXPECT_EQ(label->text(), "[NOTE] Napomena") << keep;
        EXPECT_EQ(clean_button_text("[DATA] x"), "[DATA] x");
    }
    // Only the word counts: "1" does not keep the tags.
    DebugUi one("1");
    QWidget root;
    auto [label, group, inner, edit] = build(root);
    sanitize_widget_texts(&root);
    EXPECT_EQ(label->text(), "Napomena");
}

TEST(StatusIndicators, ClockTicksEverySecond) {
    QMainWindow window;
    auto indicators = create_status_indicators(window.statusBar());
    ASSERT_TRUE(indicators.has_value());
    EXPECT_TRUE(indicators->system_status->text().startsWith(QStringLiteral("🟢 ")));
    const QString first = indicators->time_label->text();
    EXPECT_TRUE(first.startsWith(QStringLiteral("🕐 "))) << first.toStdString();
    EXPECT_EQ(first.size(), QStringLiteral("🕐 00:00:00").size());
    // Waiting slightly over a second guarantees that the displayed second has moved on.
    QTest::qWait(1100);
    EXPECT_NE(indicators->time_label->text(), first);
}

TEST(TabStyle, SelectedTabIsLightBlue) {
    EXPECT_TRUE(active_tab_style_sheet().contains("QTabBar::tab:selected { background: #D6EBFF; color: black; }"));
    EXPECT_TRUE(active_tab_style_sheet().contains("padding: 5px 10px"));
}
