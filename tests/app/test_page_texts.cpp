// Every page of the real window at the start size and at a common screen
// size: no button shows less than its whole text, no field or button lies
// beyond the edge of what its page can show, and every column title is
// either whole in its header or in the header's tooltip.
#include <algorithm>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "accounting/accounting_tab.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "documents/fakture_tab.h"
#include "documents/otpremnice_tab.h"
#include "finance/bankovni_racun_tab.h"
#include "finance/finansije_tab.h"
#include "finance/statistika_tab.h"
#include "masterdata/cenovnik_tab.h"
#include "masterdata/kupci_tab.h"
#include "production/bom_tab.h"
#include "production/gotovi_proizvodi_tab.h"
#include "production/palete_tab.h"
#include "production/work_orders_tab.h"
#include "stock/pregled_zaliha_tab.h"
#include "stock/zalihe_tab.h"
#include "support/fake_dialogs.h"
#include "support/window_test.h"
#include "support/workdir.h"
#include "ui/notebook.h"
#include "ui/theme.h"

using namespace vlx::app;
using vlx::test::answer_on_every_page;

namespace {

class PageTextsTest : public vlx::test::WindowTest {};


void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }
}

QString plain(QString text) {
    // A lone '&' marks the shortcut letter and is not drawn.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// The room the button's style leaves for its icon and text.
int text_room(const QPushButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (button->isFlat()) option.features |= QStyleOptionButton::Flat;
    if (button->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
    if (button->menu()) option.features |= QStyleOptionButton::HasMenu;
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
}

int text_needed(const QPushButton* button) {
    int needed = button->fontMetrics().horizontalAdvance(plain(button->text()));
    if (!button->icon().isNull()) needed += button->iconSize().width() + 4;
    return needed;
}

// Where the widget cannot be seen whole in width, walking up to `page`: a
// widget that sticks out of its parent is cut, unless the parent is the
// view of a scroll area whose bar reaches the widget's far edge.
QString cut_where(const QWidget* widget, const QWidget* page) {
    for (const QWidget* w = widget; w && w != page; w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        if (!parent) break;
        const QRect g = w->geometry();
        if (auto* area = qobject_cast<const QScrollArea*>(parent->parentWidget());
            area && area->viewport() == parent) {
            // A bar that is never shown scrolls nothing, whatever its range.
            const bool bar = area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
            const int range = bar ? area->horizontalScrollBar()->maximum() : 0;
            const int left = g.x() + area->horizontalScrollBar()->value();
            if (left < 0 || left + g.width() > parent->width() + range)
                return QStringLiteral("beyond the scrolled width of ") + area->objectName();
            continue;
        }
        if (g.x() < 0 || g.right() >= parent->width() + 1)
            return QStringLiteral("sticks out of ") + QString::fromLatin1(parent->metaObject()->className()) +
                   QStringLiteral(" '") + parent->objectName() + QStringLiteral("'");
    }
    return {};
}

// Checks what `tab` shows now; `where` names the page and size.
void check_shown(QWidget* tab, const std::string& where) {
    for (auto* button : tab->findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(tab) || button->text().isEmpty()) continue;
        const std::string text = plain(button->text()).toStdString();
        EXPECT_GE(text_room(button), text_needed(button))
            << where << ": button \"" << text << "\" is " << button->width() << " px wide";
        const QString cut = cut_where(button, tab);
        EXPECT_TRUE(cut.isEmpty()) << where << ": button \"" << text << "\" " << cut.toStdString();
    }
    for (auto* label : tab->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(tab) || label->wordWrap() || label->text().isEmpty()) continue;
        if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text())) continue;
        if (label->text().contains(QLatin1Char('\n'))) continue;
        const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->margin() + std::max(0, label->indent());
        EXPECT_GE(label->contentsRect().width(), needed)
            << where << ": label \"" << label->text().toStdString() << "\" is " << label->width() << " px wide";
    }
    for (auto* field : tab->findChildren<QWidget*>()) {
        if (!qobject_cast<QComboBox*>(field) && !qobject_cast<QLineEdit*>(field)) continue;
        if (qobject_cast<QComboBox*>(field->parentWidget())) continue;  // a combo's own line
        if (!field->isVisibleTo(tab)) continue;
        const QString cut = cut_where(field, tab);
        EXPECT_TRUE(cut.isEmpty()) << where << ": field '" << field->objectName().toStdString() << "' "
                                   << cut.toStdString();
    }
    for (auto* view : tab->findChildren<QTableView*>()) {
        if (!view->isVisibleTo(tab) || !view->model()) continue;
        const QHeaderView* header = view->horizontalHeader();
        if (header->isHidden()) continue;
        const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const QAbstractItemModel* model = view->model();
        for (int c = 0; c < model->columnCount(); ++c) {
            if (header->isSectionHidden(c)) continue;
            const QString title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            if (title.isEmpty()) continue;
            const bool whole = header->sectionSize(c) >= header->fontMetrics().horizontalAdvance(title) + margin;
            const bool in_tooltip = model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString() == title;
            EXPECT_TRUE(whole || in_tooltip) << where << ": column \"" << title.toStdString() << "\" is "
                                             << header->sectionSize(c) << " px wide without a tooltip";
        }
    }
}

// Shows the tab and each tab of every notebook inside it, and checks each.
void check_tab(QWidget* tab, const std::string& where) {
    settle();
    check_shown(tab, where);
    for (auto* inner : tab->findChildren<QTabWidget*>()) {
        if (!inner->isVisibleTo(tab)) continue;
        const int selected = inner->currentIndex();
        for (int i = 0; i < inner->count(); ++i) {
            inner->setCurrentIndex(i);
            settle();
            check_shown(inner->widget(i), where + " / " + inner->tabText(i).toStdString());
        }
        inner->setCurrentIndex(selected);
    }
}

}  // namespace

TEST_F(PageTextsTest, EveryPageShowsWholeTextsAtStartAndScreenSize) {
    vlx::test::FakeDialogs dialogs;
    const int rc = start([&](MainWindow& w) {
        answer_on_every_page(w, &dialogs);
        for (const QSize size : {QSize(1000, 500), QSize(1280, 800)}) {
            w.root->resize(size);
            for (int i = 0; i < w.notebook->count(); ++i) {
                w.notebook->setCurrentIndex(i);
                settle();
                const std::string where = std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                                          " " + w.notebook->tabText(i).toStdString();
                check_tab(w.notebook->widget(i), where);
            }
        }
    });
    EXPECT_EQ(rc, 0);
}
