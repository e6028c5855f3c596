// Scrolling pages: content spans the width, the header stays, the wheel
// moves whole tenths of the view.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "ui/notebook.h"
#include "ui/responsive_utils.h"

using namespace vlx::ui;

TEST(ScrollPages, WheelSteps) {
    struct Case { int delta; int units; };
    // One unit is a full 120 of delta with the sign turned: 240 gives -2, -120 gives 1. What is
    // left over is dropped towards zero, so 60 and -119 move nothing; rounding down would make a
    // step of -119.
    for (const auto& c : {Case{240, -2}, Case{-120, 1}, Case{60, 0}, Case{-119, 0}, Case{360, -3}})
        EXPECT_EQ(wheel_units(c.delta), c.units) << c.delta;
}

TEST(ScrollPages, ScrollableTabIsLastPageAndContentFollowsWidth) {
    QTabWidget notebook;
    notebook.addTab(new QWidget, "first");
    auto [outer, content] = ScrollableTab::add_to(&notebook, "Cenovnik");
    EXPECT_EQ(notebook.count(), 2);
    EXPECT_EQ(notebook.widget(1), outer);
    EXPECT_EQ(notebook.tabText(1), "Cenovnik");
    auto* layout = new QVBoxLayout(content);
    for (int i = 0; i < 60; ++i) layout->addWidget(new QLabel(QString("red %1").arg(i)));
    // A tab widget shows only its current page, so the page has to be selected before its sizes
    // mean anything.
    notebook.setCurrentIndex(1);
    notebook.resize(500, 300);
    notebook.show();
    auto* area = outer->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(content->width(), area->viewport()->width());
    notebook.resize(700, 300);
    QApplication::processEvents();
    EXPECT_EQ(content->width(), area->viewport()->width());
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);

    // A row wider than the view keeps its buttons whole and scrolls sideways.
    auto* row = new QHBoxLayout;
    for (int i = 0; i < 8; ++i) row->addWidget(new QPushButton(QString("Finish Production %1").arg(i)));
    // The row gets its parent here and its buttons become children of content, which is why
    // findChild below finds one.
    layout->insertLayout(0, row);
    // Layout requests are posted, and handling one can post another to the parent, so a single
    // pass could leave the sizes half settled.
    for (int i = 0; i < 3; ++i) {  // the content's new minimum, then the area's answer to it
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }
    auto* button = content->findChild<QPushButton*>();
    EXPECT_GE(button->width(), button->sizeHint().width());
    EXPECT_GT(content->width(), area->viewport()->width());
    // The range is exactly the part out of view: content 900 wide in a view of 680 would give 220,
    // enough to reach the last button and no more.
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), content->width() - area->viewport()->width());
}

TEST(ScrollPages, APageOfPlainLayoutScrollsInsteadOfSqueezing) {
    QTabWidget notebook;
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    for (int i = 0; i < 8; ++i) layout->addWidget(new QPushButton(QString("Start Production %1").arg(i)));
    notebook.addTab(page, "Work Orders");
    // The page's contents move into a scroll area inside the page, so the widget the notebook
    // holds stays the same and the buttons are still found below it.
    scroll_page_content(page);
    notebook.resize(500, 300);
    notebook.show();
    QApplication::processEvents();
    EXPECT_EQ(notebook.widget(0), page) << "the notebook still holds the page";
    const auto buttons = page->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 8);
    for (auto* b : buttons) EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    auto* area = page->findChild<QScrollArea*>("page_scroll");
    ASSERT_NE(area, nullptr);
    EXPECT_GT(area->horizontalScrollBar()->maximum(), 0);
    // Once wrapped, a page is one scroll area and is left as it is.
    scroll_page_content(page);
    EXPECT_EQ(page->findChildren<QScrollArea*>().size(), 1);
}

TEST(ScrollPages, HeaderStaysWhileBodyScrolls) {
    QWidget frame;
    ScrollPage page(&frame);
    auto* title = new QLabel("Naslov", page.header);
    (void)title;
    auto* layout = new QVBoxLayout(page.body);
    for (int i = 0; i < 80; ++i) layout->addWidget(new QLabel("x"));
    frame.resize(400, 300);
    frame.show();
    QApplication::processEvents();
    // Taken in the frame's coordinates, since a position within its own parent would not change if
    // that parent scrolled.
    const QPoint header_pos = page.header->mapTo(&frame, QPoint(0, 0));
    page.area->verticalScrollBar()->setValue(page.area->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_EQ(page.header->mapTo(&frame, QPoint(0, 0)), header_pos);
    // Shows that the body really scrolled; with no range the header would stay put anyway.
    EXPECT_GT(page.area->verticalScrollBar()->value(), 0);
}

TEST(Notebook, ReactionsRunInOrderAndOneFailureDoesNotStopOthers) {
    Notebook notebook;
    notebook.addTab(new QWidget, "a");
    notebook.addTab(new QWidget, "b");
    std::vector<std::string> calls;
    // Registered after both tabs are in, because the first tab added to an empty tab widget
    // becomes current and would count as a change.
    notebook.add_tab_change_reaction([&](int i) { calls.push_back("first " + std::to_string(i)); });
    // The exception has to be caught around the single reaction: it must neither leave
    // setCurrentIndex nor keep the third reaction from running.
    notebook.add_tab_change_reaction([&](int) { throw std::runtime_error("reaction failed"); });
    notebook.add_tab_change_reaction([&](int) { calls.push_back("third " + notebook.selected_title().toStdString()); });
    notebook.setCurrentIndex(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "third b"}));
}

TEST(Notebook, PageShownReactionFollowsThePageNotItsTitle) {
    Notebook notebook;
    notebook.addTab(new QWidget, "a");
    auto [outer, content] = ScrollableTab::add_to(&notebook, "Otpremnice");
    std::vector<std::string> calls;
    // The reaction is given content, not the page in the notebook, so the notebook has to find the
    // tab that holds it. It runs on arriving only: going back to tab 0 adds "any 0" and no second
    // "shown".
    notebook.add_page_shown_reaction(content, [&] { calls.push_back("shown"); });
    notebook.add_tab_change_reaction([&](int i) { calls.push_back("any " + std::to_string(i)); });
    // A language change renames the tab; the reaction still knows its page.
    notebook.setTabText(1, "Delivery notes");
    notebook.setCurrentIndex(1);
    notebook.setCurrentIndex(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"shown", "any 1", "any 0"}));
    EXPECT_TRUE(notebook.is_selected(notebook.widget(0)));
    EXPECT_FALSE(notebook.is_selected(outer));
}

// A line given new texts that fit leaves the page as it was laid out; a
// text that needs more room still gives the page its scroll range.
TEST(ScrollPages, ALineThatOutgrowsThePageStillScrollsIt) {
    QTabWidget notebook;
    auto [outer, content] = ScrollableTab::add_to(&notebook, "Finansije");
    auto* layout = new QVBoxLayout(content);
    auto* line = new QLabel("Status: Paid");
    layout->addWidget(line);
    for (int i = 0; i < 30; ++i) layout->addWidget(new QPushButton(QString("Row %1").arg(i)));
    notebook.resize(500, 300);
    notebook.show();
    auto* area = outer->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
        }
    };
    settle();
    const int tall = area->verticalScrollBar()->maximum();
    // The texts end on the one the line began with, so the range must be exactly the one measured
    // before them.
    for (const char* text : {"Status: Not Paid", "Status: Paid"}) {
        line->setText(text);
        settle();
    }
    EXPECT_EQ(area->verticalScrollBar()->maximum(), tall);
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
    // 400 letters without a space give no place to break, so the label's minimum width outgrows
    // the view.
    line->setText(QString(400, QLatin1Char('x')));
    settle();
    EXPECT_GT(area->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), content->width() - area->viewport()->width());
    // Once the page scrolls sideways, more rows must still lengthen the vertical range.
    for (int i = 0; i < 20; ++i) layout->addWidget(new QPushButton(QString("More %1").arg(i)));
    settle();
    EXPECT_GT(area->verticalScrollBar()->maximum(), tall);
}
