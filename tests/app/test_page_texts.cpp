// Every page of the real window at the start size and at a common screen
// size, in a fresh folder and in one with records on every page: no button,
// label, field, column title or cell shows less than its whole text (a cut
// cell has it in its tooltip), each entry field shows the longest text it
// takes whole once that is typed into it, no column lies beyond its table's
// edge, and no field or button beyond the edge of what its page can show;
// at the screen size no page needs to scroll sideways.
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "support/fake_dialogs.h"
#include "support/shown_texts.h"
#include "support/window_test.h"
#include "support/working_folder.h"
#include "ui/notebook.h"
#include "ui/theme.h"

using namespace vlx::app;
using vlx::test::answer_on_every_page;

namespace {

class PageTextsTest : public vlx::test::WindowTest {
protected:
    void check_every_page() {
        vlx::test::FakeDialogs dialogs;
        const int rc = start([&](MainWindow& w) {
            answer_on_every_page(w, &dialogs);
            struct Size {
                QSize size;
                vlx::test::Sideways sideways;
            };
            for (const Size& at : {Size{QSize(1000, 500), vlx::test::Sideways::allowed},
                                   Size{QSize(1280, 800), vlx::test::Sideways::not_needed}}) {
                const QSize size = at.size;
                w.root->resize(size);
                for (int i = 0; i < w.notebook->count(); ++i) {
                    w.notebook->setCurrentIndex(i);
                    vlx::test::settle();
                    const std::string where = std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                                              " " + w.notebook->tabText(i).toStdString();
                    vlx::test::check_with_inner_tabs(w.notebook->widget(i), where, at.sideways);
                }
            }
        });
        EXPECT_EQ(rc, 0);
    }
};

}  // namespace

TEST_F(PageTextsTest, EveryPageShowsWholeTextsInAFreshFolder) { check_every_page(); }

TEST_F(PageTextsTest, EveryPageShowsWholeTextsWithRecordsOnEveryPage) {
    vlx::test::seed_working_folder();
    check_every_page();
}
