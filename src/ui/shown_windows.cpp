#include "ui/shown_windows.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QVariant>

#include "ui/status_indicators.h"

namespace vlx::ui {
namespace {

constexpr const char* kPrepared = "vlx_prepared_when_shown";
constexpr const char* kLongest = "vlx_longest_taken";
constexpr const char* kColumnFit = "vlx_column_fit";
constexpr const char* kCutCellTips = "vlx_cut_cell_tips";
constexpr int kMostChars = 60;
// The line edit's own margin on each side of its text, and its cursor.
constexpr int kLineEditMargin = 2;
constexpr int kCursor = 1;

int most_width(const QWidget* field) { return field->fontMetrics().averageCharWidth() * kMostChars; }

// The width the line edit needs to show `text` whole (up to `most` pixels of
// text).
int line_edit_width(const QLineEdit* edit, const QString& text, int most) {
    const QMargins text_margins = edit->textMargins();
    const QMargins contents = edit->contentsMargins();
    const int inner = std::min(edit->fontMetrics().horizontalAdvance(text), most) + 2 * kLineEditMargin +
                      kCursor + text_margins.left() + text_margins.right() + contents.left() + contents.right();
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.state |= QStyle::State_Sunken;
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, edit->sizeHint().height()), edit)
            .width();
}

int line_edit_width(const QLineEdit* edit, const QString& text) { return line_edit_width(edit, text, most_width(edit)); }

// The width the combo box needs to show `text` whole (up to `most` pixels
// of text).
int combo_width(const QComboBox* combo, const QString& text, int most) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.currentText = text;
    option.subControls = QStyle::SC_All;
    int inner = std::min(combo->fontMetrics().horizontalAdvance(text), most);
    if (const QLineEdit* line = combo->lineEdit()) {
        const QMargins m = line->textMargins();
        inner += 2 * kLineEditMargin + kCursor + m.left() + m.right();
    }
    return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(inner, combo->sizeHint().height()), combo)
            .width();
}

// The width the combo box needs to show its current text whole.
int combo_width(const QComboBox* combo) { return combo_width(combo, combo->currentText(), most_width(combo)); }

void widen_to(QWidget* field, int width) {
    if (field->minimumWidth() == field->maximumWidth()) return;  // a fixed width stays
    if (width > field->minimumWidth() && width > field->minimumSizeHint().width()) field->setMinimumWidth(width);
}

// The least width for the longest text the field takes, a most width set
// below it raised with it: that text is what the field is for.
void widen_to_longest(QWidget* field) {
    const QString longest = longest_taken(field);
    if (longest.isEmpty()) return;
    field->ensurePolished();
    int width = 0;
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        width = line_edit_width(edit, longest, std::numeric_limits<int>::max());
    else if (auto* combo = qobject_cast<QComboBox*>(field))
        width = combo_width(combo, longest, std::numeric_limits<int>::max());
    if (width <= 0) return;
    if (field->maximumWidth() < width) field->setMaximumWidth(width);
    if (field->minimumWidth() < width) field->setMinimumWidth(width);
}

QHeaderView* columns_of(QAbstractItemView* view) {
    if (auto* table = qobject_cast<QTableView*>(view)) return table->horizontalHeader();
    if (auto* tree = qobject_cast<QTreeView*>(view)) return tree->header();
    return nullptr;
}

// Keeps a table's columns within its width while they have room to give up
// beyond their titles and the cells in view: the widths the table was built
// with (each at least its title) are the most a column takes. A column the
// user resized ends the fitting of that table.
class ColumnFit : public QObject {
public:
    ColumnFit(QAbstractItemView* view, QHeaderView* header) : QObject(header), view_(view), header_(header) {
        setObjectName(kColumnFit);
        record();
        view->viewport()->installEventFilter(this);
        header->installEventFilter(this);
        connect(header, &QHeaderView::sectionResized, this, [this] {
            if (!adjusting_) user_sized_ = true;
        });
        if (QAbstractItemModel* model = view->model()) {
            connect(model, &QAbstractItemModel::modelReset, this, [this] {
                titles_.clear();
                measure_again();
            });
            connect(model, &QAbstractItemModel::layoutChanged, this, &ColumnFit::measure_again);
            connect(model, &QAbstractItemModel::headerDataChanged, this, [this] {
                titles_.clear();
                fit();
            });
            // Rows added or changed below or above the rows in view leave
            // every width the fit reads as it was; rows changed among them
            // are measured alone.
            connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int) {
                if (first <= rows_in_view().second) measure_again();
            });
            // Rows taken out or moved shift those in view: they are measured
            // anew at the next fit.
            const auto forget = [this] { measured_.reset(); };
            connect(model, &QAbstractItemModel::rowsRemoved, this, forget);
            connect(model, &QAbstractItemModel::rowsMoved, this, forget);
            const auto forget_columns = [this] {
                measured_.reset();
                titles_.clear();
            };
            connect(model, &QAbstractItemModel::columnsInserted, this, forget_columns);
            connect(model, &QAbstractItemModel::columnsRemoved, this, forget_columns);
            connect(model, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex& top_left, const QModelIndex& bottom_right) {
                        const auto [first, last] = rows_in_view();
                        follow_view();
                        if (bottom_right.row() < first || top_left.row() > last) return;
                        if (measured_) {
                            const int from = std::max(first, top_left.row()), to = std::min(last, bottom_right.row());
                            for (std::size_t c = 0; c < measured_->cells.size(); ++c) {
                                auto& cells = measured_->cells[c];
                                if (cells.empty()) continue;
                                // A row made again with the same texts keeps its widths.
                                for (int r = from; r <= to; ++r) {
                                    Cell& cell = cells[static_cast<std::size_t>(r - first)];
                                    const QModelIndex index = view_->model()->index(r, static_cast<int>(c));
                                    if (!CellLook::of(index).same_width_as(cell.look)) cell = measure(index);
                                }
                            }
                        }
                        fit();
                    });
        }
        // Rows that scroll into view are measured once the scroll is done
        // (the view paints them then), so that a change after it measures
        // its own row alone; the widths stay until the next fit.
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            if (scrolled_) return;
            scrolled_ = true;
            QTimer::singleShot(0, this, [this] {
                scrolled_ = false;
                follow_view();
            });
        });
        fit();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != header_ && event->type() == QEvent::Resize) measure_again();
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            titles_.clear();
            measure_again();
        }
        return false;
    }

private:
    void record() {
        built_.clear();
        for (int c = 0; c < header_->count(); ++c) built_.push_back(header_->sectionSize(c));
    }

    void fit() {
        if (user_sized_ || header_->isHidden()) return;
        if (static_cast<int>(built_.size()) != header_->count()) record();
        const int count = header_->count();
        long long wanted = 0;
        for (int c = 0; c < count; ++c)
            if (!header_->isSectionHidden(c)) wanted += built_[static_cast<std::size_t>(c)];
        const long long over = std::max(0LL, wanted - view_->viewport()->width());
        std::vector<int> least(built_);
        long long spare = 0;
        for (int c = 0; c < count && over > 0; ++c) {
            if (header_->isSectionHidden(c)) continue;
            const auto i = static_cast<std::size_t>(c);
            least[i] = std::min(built_[i], std::max(title_width(c), cells_in_view(c)));
            spare += built_[i] - least[i];
        }
        const long long given = std::min(over, spare);
        // Each gives up room in proportion to what it has to spare; the
        // pixels the division leaves come from the first that still can.
        std::vector<int> width(built_);
        long long left = given;
        for (int c = 0; c < count && spare > 0; ++c) {
            const auto i = static_cast<std::size_t>(c);
            if (header_->isSectionHidden(c)) continue;
            const long long share = (built_[i] - least[i]) * given / spare;
            width[i] -= static_cast<int>(share);
            left -= share;
        }
        for (int c = 0; c < count && left > 0; ++c) {
            const auto i = static_cast<std::size_t>(c);
            if (header_->isSectionHidden(c) || width[i] <= least[i]) continue;
            --width[i];
            --left;
            if (c == count - 1 && left > 0) c = -1;
        }
        // With room to the right, the columns whose cells in view are cut
        // take it, each in proportion to what it lacks.
        const long long room = view_->viewport()->width() - wanted;
        if (room > 0) {
            std::vector<long long> short_of(static_cast<std::size_t>(count), 0);
            long long lacking = 0;
            for (int c = 0; c < count; ++c) {
                if (header_->isSectionHidden(c)) continue;
                const auto i = static_cast<std::size_t>(c);
                short_of[i] = std::max(0, cells_in_view(c) - built_[i]);
                lacking += short_of[i];
            }
            const long long taken = std::min(room, lacking);
            for (int c = 0; c < count && lacking > 0; ++c) {
                const auto i = static_cast<std::size_t>(c);
                width[i] += static_cast<int>(short_of[i] * taken / lacking);
            }
        }
        adjusting_ = true;
        for (int c = 0; c < count; ++c)
            if (!header_->isSectionHidden(c) && header_->sectionSize(c) != width[static_cast<std::size_t>(c)])
                header_->resizeSection(c, width[static_cast<std::size_t>(c)]);
        adjusting_ = false;
    }

    // The widest cell of the column among the rows in view: a long list
    // costs what the view shows.
    int cells_in_view(int column) {
        const QAbstractItemModel* model = view_->model();
        if (!model || model->rowCount() == 0) return 0;
        const auto [first, last] = rows_in_view();
        const auto columns = static_cast<std::size_t>(model->columnCount());
        follow_view();
        if (!measured_) measured_ = Measured{first, last, std::vector<std::vector<Cell>>(columns)};
        if (static_cast<std::size_t>(column) >= columns) return 0;
        auto& cells = measured_->cells[static_cast<std::size_t>(column)];
        if (cells.empty())
            for (int r = first; r <= last; ++r) cells.push_back(measure(model->index(r, column)));
        int widest = 0;
        for (const Cell& cell : cells) widest = std::max(widest, cell.width);
        return widest + 1;  // the grid line
    }

    // The width the column's title needs, measured once per title.
    int title_width(int column) {
        if (static_cast<int>(titles_.size()) != header_->count()) titles_.assign(static_cast<std::size_t>(header_->count()), -1);
        int& width = titles_[static_cast<std::size_t>(column)];
        if (width < 0) width = header_->sectionSizeHint(column);
        return width;
    }

    void measure_again() {
        measured_.reset();
        fit();
    }

    // The cells measured made those of the rows in view: the rows still in
    // view keep theirs, those that came into view are measured in the
    // columns measured so far.
    void follow_view() {
        if (!measured_) return;
        const QAbstractItemModel* model = view_->model();
        const auto [first, last] = rows_in_view();
        if (!model || measured_->cells.size() != static_cast<std::size_t>(model->columnCount())) {
            measured_.reset();
            return;
        }
        if (measured_->first == first && measured_->last == last) return;
        Measured moved{first, last, std::vector<std::vector<Cell>>(measured_->cells.size())};
        for (std::size_t c = 0; c < measured_->cells.size(); ++c) {
            auto& held = measured_->cells[c];
            if (held.empty()) continue;
            auto& cells = moved.cells[c];
            cells.reserve(static_cast<std::size_t>(std::max(0, last - first + 1)));
            for (int r = first; r <= last; ++r) {
                if (r >= measured_->first && r <= measured_->last)
                    cells.push_back(std::move(held[static_cast<std::size_t>(r - measured_->first)]));
                else
                    cells.push_back(measure(model->index(r, static_cast<int>(c))));
            }
        }
        measured_ = std::move(moved);
    }

    // The first and last rows the fit measures (last below first when the
    // model has none).
    std::pair<int, int> rows_in_view() const {
        const QAbstractItemModel* model = view_->model();
        if (!model) return {0, -1};
        const QModelIndex top = view_->indexAt(QPoint(0, 0));
        const int first = top.isValid() ? top.row() : 0;
        return {first, std::min(model->rowCount() - 1, first + view_->viewport()->height() / 16 + 1)};
    }

    QAbstractItemView* view_;
    QHeaderView* header_;
    std::vector<int> built_;
    // What a cell's width is measured from: its text, font and check box.
    // A cell with an icon is measured again whenever its row changes.
    struct CellLook {
        QString text;
        QVariant font, check;
        bool icon = false;
        static CellLook of(const QModelIndex& index) {
            return {index.data(Qt::DisplayRole).toString(), index.data(Qt::FontRole), index.data(Qt::CheckStateRole),
                    index.data(Qt::DecorationRole).isValid()};
        }
        bool same_width_as(const CellLook& o) const {
            return !icon && !o.icon && text == o.text && font == o.font && check == o.check;
        }
    };
    struct Cell {
        int width = 0;
        CellLook look;
    };
    Cell measure(const QModelIndex& index) const {
        return {view_->sizeHintForIndex(index).width(), CellLook::of(index)};
    }
    // The cells in view, by column, for rows first to last: a column is
    // measured when the fit first needs it, the cells of a changed row
    // again when they look otherwise, those of rows scrolled into view when
    // they come, and everything again when the view's size or the model's
    // layout change.
    struct Measured {
        int first = 0, last = -1;
        std::vector<std::vector<Cell>> cells;
    };
    std::optional<Measured> measured_;
    std::vector<int> titles_;  // by column; -1 until measured
    bool user_sized_ = false;
    bool adjusting_ = false;
    bool scrolled_ = false;  // the rows in view are followed at the next turn
};

// A cell whose text its column cuts shows the whole text in its tooltip,
// where the model gives the cell no tooltip of its own.
class CutCellTips : public QObject {
public:
    explicit CutCellTips(QAbstractItemView* view) : QObject(view->viewport()), view_(view) {
        setObjectName(kCutCellTips);
        view->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = view_->indexAt(help->pos());
        if (!index.isValid() || index.data(Qt::ToolTipRole).isValid()) return false;
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect cell = view_->visualRect(index);
        if (text.isEmpty() || view_->sizeHintForIndex(index).width() <= cell.width()) {
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(help->globalPos(), text, view_->viewport(), cell);
        return true;
    }

private:
    QAbstractItemView* view_;
};

class FirstShowWatch : public QObject {
public:
    explicit FirstShowWatch(QObject* parent) : QObject(parent) {}
    QPointer<QWidget> started;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        auto* view = qobject_cast<QAbstractItemView*>(widget);
        const Qt::WindowType type = widget->windowType();
        const bool window = widget->isWindow() && (type == Qt::Window || type == Qt::Dialog);
        if (!view && !window) return false;
        if (widget->property(kPrepared).toBool()) return false;
        widget->setProperty(kPrepared, true);
        if (view) keep_columns_within_width(view);
        if (window && widget != started) {
            sanitize_widget_texts(widget);
            fit_fields(widget);
            open_at_layout_size(widget);
        }
        return false;
    }
};

}  // namespace

void prepare_windows_when_shown(QWidget* started) {
    if (!qApp) return;
    static QPointer<FirstShowWatch> watch;
    if (!watch) {
        watch = new FirstShowWatch(qApp);
        qApp->installEventFilter(watch);
    }
    watch->started = started;
}

void takes_up_to(QWidget* field, const QString& longest) {
    if (!field) return;
    field->setProperty(kLongest, longest);
    widen_to_longest(field);
}

QString longest_taken(const QWidget* field) { return field ? field->property(kLongest).toString() : QString(); }

namespace longest {
QString number() { return QStringLiteral("9999999999999.99"); }
QString code() { return QStringLiteral("999999"); }
QString date() { return QStringLiteral("2026-12-31"); }
QString account() { return QStringLiteral("160-0000000123456-78"); }
QString text(int characters) { return QString(std::max(characters, 0), QLatin1Char('0')); }
}  // namespace longest

void fit_fields(QWidget* window) {
    if (!window) return;
    for (auto* field : window->findChildren<QWidget*>())
        if (!longest_taken(field).isEmpty()) widen_to_longest(field);
    for (auto* edit : window->findChildren<QLineEdit*>()) {
        // The line of a combo box or a spin box is fitted with it.
        if (qobject_cast<QComboBox*>(edit->parentWidget()) || qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
            continue;
        if (edit->echoMode() != QLineEdit::Normal || edit->text().isEmpty()) continue;
        widen_to(edit, line_edit_width(edit, edit->text()));
    }
    for (auto* combo : window->findChildren<QComboBox*>()) {
        if (combo->currentText().isEmpty()) continue;
        widen_to(combo, combo_width(combo));
    }
}

void open_at_layout_size(QWidget* window) {
    if (!window || !window->layout()) return;
    // The least sizes the fields were given reach the window's layout.
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window->layout()->activate();
    const QSize least = window->minimumSizeHint();
    if (least.isValid()) window->resize(window->size().expandedTo(least));
}

void keep_columns_within_width(QAbstractItemView* view) {
    fit_column_titles(view);
    QHeaderView* header = columns_of(view);
    if (header && !header->findChild<QObject*>(kColumnFit, Qt::FindDirectChildrenOnly)) new ColumnFit(view, header);
    if (!view->viewport()->findChild<QObject*>(kCutCellTips, Qt::FindDirectChildrenOnly)) new CutCellTips(view);
}

void fit_column_titles(QAbstractItemView* view) {
    QHeaderView* header = columns_of(view);
    if (!header || header->isHidden()) return;
    header->ensurePolished();
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c) || header->sectionResizeMode(c) != QHeaderView::Interactive) continue;
        const int needed = header->sectionSizeHint(c);
        if (header->sectionSize(c) < needed) header->resizeSection(c, needed);
    }
}

}  // namespace vlx::ui
