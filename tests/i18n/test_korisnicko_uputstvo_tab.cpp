// The user-manual page: nine read-only pages in the start-up language, tag
// marks cleaned from the first seven.
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "i18n/jezici.h"
#include "i18n/korisnicko_uputstvo_tab.h"
#include "support/workdir.h"
#include "ui/notebook.h"

namespace vlx::i18n {
namespace {

TEST(CleanManualText, RemovesTagMarksAndTrailingBlanks) {
    struct Case {
        const char* name;
        const char* text;
        const char* cleaned;
    };
    // A mark is capital letters, with blanks allowed, in square brackets; it goes together with
    // the white space after it. In "before [START]\nafter" the mark and the line break go and the
    // blank before the mark stays, which gives "before after". Blanks at a line's end go, but the
    // line break itself stays.
    const Case cases[] = {
        {"mark before an item", "- [OK] Back up daily", "- Back up daily"},
        {"mark inside a sentence", "the setting [LOGGING] audit_retention_days", "the setting audit_retention_days"},
        {"mark with blanks inside", "[WARNING] [IMPORTANT NOTE] read", "read"},
        {"small letters stay", "see [note] here", "see [note] here"},
        {"digits stay", "step [1] and [A1]", "step [1] and [A1]"},
        {"mark then line break joins lines", "before [START]\nafter", "before after"},
        {"blanks before line ends go", "line one  \t\nline two \n", "line one\nline two\n"},
        {"emoji stay", "📦 STOCK", "📦 STOCK"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KorisnickoUputstvoTab::_clean(QString::fromUtf8(c.text)), QString::fromUtf8(c.cleaned)) << c.name;
    }
}

class ManualPage : public test::WorkdirTest {
protected:
    // The language must be in force before the page is made, so the source is installed and the
    // singleton rebuilt first. Calling it again replaces both notebook and page, which lets one
    // test go through several languages.
    void build(const char* language) {
        set_company_record_source([language] { return Json{{"jezik", language}}; });
        osvezi_jezik();
        notebook_ = std::make_unique<ui::Notebook>();
        page_ = std::make_unique<KorisnickoUputstvoTab>(notebook_.get());
        page_->create_tab(notebook_.get());
    }
    // Takes the first text area found inside the inner tab, so `index` must be that of an existing
    // page, 0 to 8.
    QString page_text(int index) const {
        return page_->manual_notebook()->widget(index)->findChild<QPlainTextEdit*>()->toPlainText();
    }
    std::unique_ptr<ui::Notebook> notebook_;
    // Declared after `notebook_`, so it is destroyed first, while the notebook it was built on
    // still exists.
    std::unique_ptr<KorisnickoUputstvoTab> page_;
};

// The order is that of the inner tabs: ShowsTheStartUpLanguage compares entry i with page i, so a
// page that moves must move here too.
const char* const kTextKeys[] = {
    "manual_getting_started_text", "manual_inventory_text",       "manual_finance_text",
    "manual_accounting_text",      "manual_production_text",      "manual_sales_text",
    "manual_reports_text",         "manual_troubleshooting_text", "manual_faq_text",
};

TEST_F(ManualPage, NinePagesInOrderWithTheirTitles) {
    build("english");
    ASSERT_EQ(notebook_->count(), 1);
    EXPECT_EQ(notebook_->tabText(0), QString("📖 User Manual"));
    EXPECT_EQ(page_->frame(), notebook_->widget(0));
    EXPECT_EQ(page_->root(), notebook_.get());
    // The labels are found by object name, so "manual_title" and "manual_subtitle" are part of
    // what the page must keep.
    EXPECT_EQ(page_->frame()->findChild<QLabel*>("manual_title")->text(), prevod("velmora_kestrin"));
    EXPECT_TRUE(page_->frame()->findChild<QLabel*>("manual_subtitle")->text().contains("v6.1"));

    const QStringList titles = {"Getting Started", "Inventory", "Finance",        "Accounting", "Production",
                                "Sales",           "Reports",   "Troubleshooting", "❓ FAQ"};
    auto* inner = page_->manual_notebook();
    ASSERT_EQ(inner->count(), titles.size());
    for (int i = 0; i < inner->count(); ++i) EXPECT_EQ(inner->tabText(i), titles[i]) << i;
    EXPECT_TRUE(page_text(0).startsWith("\n" + prevod("velmora_kestrin") + " v6.1\n===="));
}

TEST_F(ManualPage, FirstSevenPagesCleanedLastTwoAsWritten) {
    build("english");
    for (int i = 0; i < 7; ++i) {
        const QString text = page_text(i);
        // Cleaning a text that is already clean changes nothing, so equality shows that no mark or
        // trailing blank is left, whatever the marks are.
        EXPECT_EQ(text, KorisnickoUputstvoTab::_clean(text)) << "page " << i << " still holds marks";
        EXPECT_FALSE(text.contains("[OK]")) << i;
    }
    const QString reports = page_text(6);
    // The mark goes, but the setting's name has to survive.
    EXPECT_TRUE(reports.contains("audit_retention_days"));
    EXPECT_FALSE(reports.contains("[LOGGING]"));
    EXPECT_EQ(page_text(7), prevod("manual_troubleshooting_text"));
    EXPECT_EQ(page_text(8), prevod("manual_faq_text"));
    // The marks still present on the last two pages show that the equalities above compare texts
    // which cleaning would have changed.
    EXPECT_TRUE(page_text(7).contains("[OK]"));
    EXPECT_TRUE(page_text(7).contains("[TOOL]"));
    EXPECT_TRUE(page_text(8).contains("[IDEA]"));
}

TEST_F(ManualPage, ShowsTheStartUpLanguage) {
    struct Case {
        const char* language;
        const char* tab_title;
        const char* first_title;
    };
    // Serbian, Chinese and German expect the same outer title as English, so the title of the
    // first inner tab is what tells these languages apart.
    const Case cases[] = {
        {"english", "📖 User Manual", "Getting Started"},
        {"srpski", "📖 User Manual", "Prvi koraci"},
        {"zh_cn", "📖 User Manual", "入门指南"},
        {"de_de", "📖 User Manual", "Erste Schritte"},
        {"es_es", "📖 Manual de Usuario", "Primeros pasos"},
    };
    QStringList seen;
    for (const auto& c : cases) {
        build(c.language);
        EXPECT_EQ(notebook_->tabText(0), QString::fromUtf8(c.tab_title)) << c.language;
        EXPECT_EQ(page_->manual_notebook()->tabText(0), QString::fromUtf8(c.first_title)) << c.language;
        for (int i = 0; i < 9; ++i) {
            const QString text = prevod(kTextKeys[i]);
            // prevod returns the key itself when there is no text, so a result equal to the key
            // means that the manual page is missing.
            EXPECT_NE(text, QString(kTextKeys[i])) << c.language << " lacks " << kTextKeys[i];
            // The end of the page is compared because a page may have something in front of its
            // text. Pages 0 to 6 are compared with the cleaned text, 7 and 8 with the text as
            // written.
            EXPECT_EQ(page_text(i).endsWith(i < 7 ? KorisnickoUputstvoTab::_clean(text) : text), true) << c.language << " " << i;
        }
        // Collects the inventory page of each language. Five entries left after removing
        // duplicates mean that no two languages share it.
        seen << page_text(1);
    }
    seen.removeDuplicates();
    EXPECT_EQ(seen.size(), 5) << "each language has its own manual";
}

TEST_F(ManualPage, TextInArialTenWithTwentyPixelsAroundTheInnerNotebook) {
    build("english");
    for (int i = 0; i < 9; ++i) {
        const QFont font = page_->manual_notebook()->widget(i)->findChild<QPlainTextEdit*>()->font();
        // QFont::family() gives the family that was asked for, so this holds on a machine without
        // Arial as well.
        EXPECT_EQ(font.family().toStdString(), "Arial") << i;
        EXPECT_EQ(font.pointSize(), 10) << i;
    }
    const QRect frame(0, 0, 900, 700);
    // Lays the page out at a fixed size without showing a window, which makes the distances below
    // independent of the screen.
    page_->frame()->layout()->setGeometry(frame);
    const QRect inner = page_->manual_notebook()->geometry();
    const QRect subtitle = page_->frame()->findChild<QLabel*>("manual_subtitle")->geometry();
    EXPECT_EQ(inner.left() - frame.left(), 20);
    // QRect::right() and bottom() name the last pixel inside, so two right edges can be subtracted
    // directly: 899 - 879 = 20.
    EXPECT_EQ(frame.right() - inner.right(), 20);
    EXPECT_EQ(frame.bottom() - inner.bottom(), 20);
    // A top edge and a bottom edge need one pixel less: with the subtitle ending at 49 and the
    // notebook starting at 70, pixels 50 to 69 lie between, and 70 - 49 - 1 = 20.
    EXPECT_EQ(inner.top() - subtitle.bottom() - 1, 20);
}

TEST_F(ManualPage, TypingChangesNothing) {
    build("english");
    for (int i = 0; i < 9; ++i) {
        auto* area = page_->manual_notebook()->widget(i)->findChild<QPlainTextEdit*>();
        ASSERT_TRUE(area);
        EXPECT_TRUE(area->isReadOnly());
        const QString before = area->toPlainText();
        // Sends letters and then a Backspace, so both inserting and deleting are tried on the
        // read-only area.
        QTest::keyClicks(area, "typed");
        QTest::keyClick(area, Qt::Key_Backspace);
        EXPECT_EQ(area->toPlainText(), before) << i;
    }
}

}  // namespace
}  // namespace vlx::i18n
