// A table of text rows under their headings: each row its cells and a key
// (Qt::UserRole of every cell of the row), which maps a selection back to
// its record. Pages fill it with rows made by their logic.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "ui/row_changes.h"

namespace vlx::ui {

// The cells of a row from its texts.
template <typename Texts>
QStringList cells_of(const Texts& texts) {
    QStringList cells;
    cells.reserve(static_cast<qsizetype>(std::size(texts)));
    for (const std::string& t : texts) cells << QString::fromStdString(t);
    return cells;
}

class RowsModel : public FollowingRowsModel {
    Q_OBJECT
public:
    struct Row {
        QStringList cells;
        QString key;
        bool operator==(const Row&) const = default;
    };

    // The cells of row `r`, made when the row is first asked for; none when
    // what the row was made from is gone (asked again later).
    using CellsMaker = std::function<QStringList(std::size_t r)>;

    explicit RowsModel(QStringList headers, QObject* parent = nullptr);

    // The rows that differ from those held change, come or go as such (a
    // new list, or rows of other records in place of the held ones, resets).
    void set_rows(std::vector<Row> rows);
    // One row per key, its cells made by `make` only when the row is shown
    // or asked for, once: a long list costs what the view shows.
    void set_rows_made(std::vector<QString> keys, CellsMaker make);
    // Rows added after the others, made by the same maker.
    void append_rows_made(std::vector<QString> keys);
    // Rows put before row `row` (at the end when it is the row count),
    // made by the same maker. `between` runs after the views were told the
    // rows come and before they are there: a maker that reads rows by
    // places of its own sees them move with the rows, never before.
    void insert_rows_made(int row, std::vector<QString> keys, const std::function<void()>& between = {});
    // The row's source changed: it takes `key` and is made again when next
    // shown or asked for.
    void remake_row(int row, QString key);
    // `count` rows from row `row` taken out; `between` as for
    // insert_rows_made.
    void remove_rows(int row, int count, const std::function<void()>& between = {});
    // Every row, those still to be made made now.
    const std::vector<Row>& rows() const;
    // The row, or null outside the rows.
    const Row* row_at(int row) const;
    // The key of a row; empty outside the rows.
    QString key_at(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList headers_;
    mutable std::vector<Row> rows_;
    CellsMaker make_;
    mutable std::vector<bool> made_;
};

}  // namespace vlx::ui
