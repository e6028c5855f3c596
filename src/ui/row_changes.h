// What differs between the rows a table holds and the rows it is given
// again: the rows both lists share at their head and at their tail stay;
// between them, the rows in the same places that are the same records
// change in place, and the rest come or go after those. A table tells its
// views just that, so a one-row change redraws one row and the view keeps
// its selection and scroll position.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <vector>

#include <QAbstractTableModel>

namespace vlx::ui {

struct RowChanges {
    std::size_t head = 0;     // rows kept at the head
    std::size_t changed = 0;  // rows from `head` on changed in place
    std::size_t added = 0;    // rows put in after those
    std::size_t removed = 0;  // or taken out there
    int first_changed() const { return static_cast<int>(head); }
    int last_changed() const { return static_cast<int>(head + changed) - 1; }
    int comes_or_goes_at() const { return static_cast<int>(head + changed); }
};

// The changes, or none when rows of other records took the places of the
// held ones (a new list, to be drawn anew). `same` says two rows show the
// same; `same_record` that they are rows of one record.
template <class Row, class Same, class SameRecord>
std::optional<RowChanges> row_changes(const std::vector<Row>& held, const std::vector<Row>& given, Same same,
                                      SameRecord same_record) {
    RowChanges c;
    const std::size_t old_size = held.size(), new_size = given.size();
    while (c.head < old_size && c.head < new_size && same(held[c.head], given[c.head])) ++c.head;
    std::size_t tail = 0;
    while (tail < old_size - c.head && tail < new_size - c.head &&
           same(held[old_size - 1 - tail], given[new_size - 1 - tail]))
        ++tail;
    const std::size_t old_middle = old_size - c.head - tail, new_middle = new_size - c.head - tail;
    c.changed = std::min(old_middle, new_middle);
    for (std::size_t i = c.head; i < c.head + c.changed; ++i)
        if (!same_record(held[i], given[i])) return std::nullopt;
    c.added = new_middle - c.changed;
    c.removed = old_middle - c.changed;
    return c;
}

// A table model over a vector of rows it holds: given them again, it tells
// its views the changes and takes the rows.
class FollowingRowsModel : public QAbstractTableModel {
protected:
    using QAbstractTableModel::QAbstractTableModel;

    // False, with nothing told or taken, for a new list.
    template <class Row, class Same, class SameRecord>
    bool follow(std::vector<Row>& held, std::vector<Row>& given, Same same, SameRecord same_record) {
        const auto c = row_changes(held, given, same, same_record);
        if (!c) return false;
        for (std::size_t i = c->head; i < c->head + c->changed; ++i) held[i] = std::move(given[i]);
        if (c->changed > 0)
            emit dataChanged(index(c->first_changed(), 0), index(c->last_changed(), columnCount() - 1));
        const int at = c->comes_or_goes_at();
        if (c->added > 0) {
            const auto count = static_cast<std::ptrdiff_t>(c->added);
            beginInsertRows(QModelIndex(), at, at + static_cast<int>(count) - 1);
            held.insert(held.begin() + at, std::make_move_iterator(given.begin() + at),
                        std::make_move_iterator(given.begin() + at + count));
            endInsertRows();
        } else if (c->removed > 0) {
            const auto count = static_cast<std::ptrdiff_t>(c->removed);
            beginRemoveRows(QModelIndex(), at, at + static_cast<int>(count) - 1);
            held.erase(held.begin() + at, held.begin() + at + count);
            endRemoveRows();
        }
        return true;
    }

    // The rows taken: followed, or drawn anew when they are a new list.
    template <class Row, class Same, class SameRecord>
    void take_rows(std::vector<Row>& held, std::vector<Row> given, Same same, SameRecord same_record) {
        if (follow(held, given, same, same_record)) return;
        beginResetModel();
        held = std::move(given);
        endResetModel();
    }
};

}  // namespace vlx::ui
