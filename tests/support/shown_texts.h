// Whether what a page or a window shows can be read whole: every button's
// text, every label (a wrapped one at its full height), every field's text,
// every column title (whole in its header, or in the header's tooltip over
// a column as wide as its cells), every cell in view (whole, or its text in
// its tooltip), and no field or button beyond the edge of what its page can
// show. A check names the widget and how it falls short.
#pragma once

#include <algorithm>
#include <string>

#include <QAbstractItemModel>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTableView>
#include <QToolTip>
#include <gtest/gtest.h>

#include "ui/shown_windows.h"

namespace vlx::test {

inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }
}

inline QString plain(QString text) {
    // A lone '&' marks the shortcut letter and is not drawn.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// The room the button's style leaves for its icon and text.
inline int text_room(const QPushButton* button) {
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

inline int text_needed(const QPushButton* button) {
    int needed = button->fontMetrics().horizontalAdvance(plain(button->text()));
    if (!button->icon().isNull()) needed += button->iconSize().width() + 4;
    return needed;
}

// The width a line edit draws its text in: inside its frame, its text
// margins and the two pixels it keeps on either side.
inline int text_room(const QLineEdit* edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins m = edit->textMargins();
    return contents.width() - m.left() - m.right() - 4;
}

// The width a combo box that is not editable draws its current text in.
inline int text_room(const QComboBox* combo) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.rect = combo->rect();
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.currentText = combo->currentText();
    option.subControls = QStyle::SC_All;
    return combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
}

// Whether a page may scroll sideways to show all it holds: at the start
// size it may, at a common screen size nothing should need it.
enum class Sideways { allowed, not_needed };

// Where the widget cannot be seen whole in width, walking up to `page`: a
// widget that sticks out of its parent is cut, unless the parent is the
// view of a scroll area whose bar (where `sideways` allows one) reaches the
// widget's far edge.
inline QString cut_where(const QWidget* widget, const QWidget* page, Sideways sideways = Sideways::allowed) {
    for (const QWidget* w = widget; w && w != page; w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        if (!parent) break;
        const QRect g = w->geometry();
        if (auto* area = qobject_cast<const QScrollArea*>(parent->parentWidget());
            area && area->viewport() == parent) {
            // A bar that is never shown scrolls nothing, whatever its range.
            const bool bar = area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && sideways == Sideways::allowed;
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

inline std::string name_of(const QWidget* w) {
    return w->objectName().isEmpty() ? std::string(w->metaObject()->className()) : w->objectName().toStdString();
}

inline void check_label(const QLabel* label, const std::string& where) {
    const QString text = label->text();
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) return;
    const std::string shown = text.toStdString();
    if (label->wordWrap()) {
        // A wrapped label holds its sentence when it is as tall as its lines.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << where << ": wrapped label \"" << shown << "\" is " << label->height() << " px high";
        return;
    }
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
    const int needed = widest + 2 * label->margin() + std::max(0, label->indent());
    EXPECT_GE(label->contentsRect().width(), needed)
            << where << ": label \"" << shown << "\" is " << label->width() << " px wide";
}

inline void check_field(const QWidget* field, const std::string& where) {
    if (auto* edit = qobject_cast<const QLineEdit*>(field)) {
        if (edit->text().isEmpty() || edit->echoMode() != QLineEdit::Normal) return;
        EXPECT_GE(text_room(edit), edit->fontMetrics().horizontalAdvance(edit->text()))
                << where << ": field '" << name_of(edit) << "' shows \"" << edit->text().toStdString() << "\" in "
                << edit->width() << " px";
    } else if (auto* combo = qobject_cast<const QComboBox*>(field); combo && !combo->isEditable()) {
        if (combo->currentText().isEmpty()) return;
        EXPECT_GE(text_room(combo), combo->fontMetrics().horizontalAdvance(combo->currentText()))
                << where << ": choice '" << name_of(combo) << "' shows \"" << combo->currentText().toStdString()
                << "\" in " << combo->width() << " px";
    }
}

inline void check_titles(const QTableView* view, const std::string& where) {
    const QHeaderView* header = view->horizontalHeader();
    if (header->isHidden() || !view->model()) return;
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QAbstractItemModel* model = view->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (header->isSectionHidden(c)) continue;
        const QString title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (title.isEmpty()) continue;
        const int size = header->sectionSize(c);
        const bool whole = size >= header->fontMetrics().horizontalAdvance(title) + margin;
        // A title cut short is readable in its tooltip only over a column
        // sized to the cells it holds.
        int cells = 0;
        for (int r = 0; r < model->rowCount(); ++r)
            cells = std::max(cells, view->fontMetrics().horizontalAdvance(model->index(r, c).data().toString()));
        const bool in_tooltip = model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString() == title &&
                                model->rowCount() > 0 && size >= cells + margin;
        EXPECT_TRUE(whole || in_tooltip) << where << ": column \"" << title.toStdString() << "\" is " << size
                                         << " px wide";
    }
}

// Every cell in view shows its text whole, or its tooltip (the model's, or
// the one the view shows over it) holds the whole text.
inline void check_cells(QTableView* view, const std::string& where) {
    const QAbstractItemModel* model = view->model();
    if (!model) return;
    const QRect shown = view->viewport()->rect();
    for (int r = 0; r < model->rowCount(); ++r) {
        if (view->isRowHidden(r)) continue;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (view->isColumnHidden(c)) continue;
            const QModelIndex index = model->index(r, c);
            const QRect cell = view->visualRect(index);
            if (!cell.intersects(shown)) continue;
            const QString text = index.data().toString();
            if (text.isEmpty() || view->sizeHintForIndex(index).width() <= cell.width()) continue;
            QString tip = index.data(Qt::ToolTipRole).toString();
            if (tip.isEmpty()) {
                QHelpEvent help(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
                QApplication::sendEvent(view->viewport(), &help);
                tip = QToolTip::isVisible() ? QToolTip::text() : QString();
                QToolTip::hideText();
            }
            EXPECT_TRUE(tip.contains(text)) << where << ": cell \"" << text.toStdString() << "\" of table '"
                                            << name_of(view) << "' is cut in " << cell.width()
                                            << " px and its tooltip says \"" << tip.toStdString() << "\"";
        }
    }
}

// Checks what `root` shows now; `where` names the page or window and size.
inline void check_shown(QWidget* root, const std::string& where, Sideways sideways = Sideways::allowed) {
    for (auto* button : root->findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(root) || button->text().isEmpty()) continue;
        const std::string text = plain(button->text()).toStdString();
        EXPECT_GE(text_room(button), text_needed(button))
                << where << ": button \"" << text << "\" is " << button->width() << " px wide";
        const QString cut = cut_where(button, root, sideways);
        EXPECT_TRUE(cut.isEmpty()) << where << ": button \"" << text << "\" " << cut.toStdString();
    }
    for (auto* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root) && !label->text().isEmpty()) check_label(label, where);
    for (auto* field : root->findChildren<QWidget*>()) {
        if (!qobject_cast<QComboBox*>(field) && !qobject_cast<QLineEdit*>(field)) continue;
        if (!field->isVisibleTo(root)) continue;
        check_field(field, where);
        if (qobject_cast<QComboBox*>(field->parentWidget())) continue;  // a combo's own line lies in it
        const QString cut = cut_where(field, root, sideways);
        EXPECT_TRUE(cut.isEmpty()) << where << ": field '" << name_of(field) << "' " << cut.toStdString();
    }
    for (auto* view : root->findChildren<QTableView*>()) {
        if (!view->isVisibleTo(root)) continue;
        check_titles(view, where);
        check_cells(view, where);
        const QString cut = cut_where(view, root, sideways);
        EXPECT_TRUE(cut.isEmpty()) << where << ": table '" << name_of(view) << "' " << cut.toStdString();
        // Its last columns are not cut off by its own edge while another
        // column holds room beyond its title and cells.
        const QHeaderView* header = view->horizontalHeader();
        if (header->isHidden() || header->length() <= view->viewport()->width()) continue;
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c)) continue;
            int least = header->sectionSizeHint(c);
            for (int r = 0; r < view->model()->rowCount(); ++r)
                least = std::max(least, static_cast<const QAbstractItemView*>(view)->sizeHintForIndex(view->model()->index(r, c)).width() + 1);
            EXPECT_LE(header->sectionSize(c), least + 2)
                    << where << ": the columns of table '" << name_of(view) << "' need " << header->length() << " px of "
                    << view->viewport()->width() << ", and column " << c << " keeps room to spare";
        }
    }
}

// Types into every entry field of the window the longest text it takes and
// checks that the text shows whole; a field that says of no such text is a
// fault, since nothing then keeps it from being squeezed.
inline void check_longest_typed(QWidget* window, const std::string& where) {
    for (auto* field : window->findChildren<QWidget*>()) {
        auto* edit = qobject_cast<QLineEdit*>(field);
        auto* combo = qobject_cast<QComboBox*>(field);
        if (combo && !combo->isEditable()) continue;
        if (edit && (qobject_cast<QComboBox*>(edit->parentWidget()) || qobject_cast<QAbstractSpinBox*>(edit->parentWidget())))
            continue;  // typed into with its box
        if (edit && (edit->isReadOnly() || edit->echoMode() != QLineEdit::Normal)) continue;
        if ((!edit && !combo) || !field->isVisibleTo(window) || !field->isEnabled()) continue;
        const QString longest = ui::longest_taken(field);
        EXPECT_FALSE(longest.isEmpty()) << where << ": field '" << name_of(field)
                                        << "' takes no longest text it is made wide for";
        if (longest.isEmpty()) continue;
        QLineEdit* line = edit ? edit : combo->lineEdit();
        const QString before = line->text();
        line->setText(longest);
        settle();
        EXPECT_GE(text_room(line), line->fontMetrics().horizontalAdvance(longest))
                << where << ": field '" << name_of(field) << "' shows \"" << longest.toStdString() << "\" in "
                << field->width() << " px";
        line->setText(before);
    }
}

// Shows the widget and each tab of every notebook inside it, and checks what
// each shows and what each entry field shows of the longest text it takes.
inline void check_with_inner_tabs(QWidget* root, const std::string& where, Sideways sideways = Sideways::allowed) {
    settle();
    check_shown(root, where, sideways);
    check_longest_typed(root, where);
    for (auto* inner : root->findChildren<QTabWidget*>()) {
        if (!inner->isVisibleTo(root)) continue;
        const int selected = inner->currentIndex();
        for (int i = 0; i < inner->count(); ++i) {
            inner->setCurrentIndex(i);
            settle();
            check_shown(inner->widget(i), where + " / " + inner->tabText(i).toStdString(), sideways);
            check_longest_typed(inner->widget(i), where + " / " + inner->tabText(i).toStdString());
        }
        inner->setCurrentIndex(selected);
    }
}

}  // namespace vlx::test
