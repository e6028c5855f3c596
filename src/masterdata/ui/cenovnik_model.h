// The price-list table: one row per item as the page shows it, and the
// filter the search applies over it.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QString>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "masterdata/cenovnik.h"

namespace vlx::masterdata {

// Rows in list order, one column per price-list field that is a column
// (PRICE_LIST_FIELDS); Qt::UserRole of any cell is the item's product code
// as stored (empty for an item without one).
class CenovnikModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CenovnikModel(QObject* parent = nullptr);

    // The column of the field of `key`; nothing when it is no column.
    static std::optional<int> column_of(std::string_view key);

    // One row per record of `cenovnik`; all-digit codes shown padded to six
    // unless `pad_codes` is false (the search shows codes as stored).
    void set_items(const Json& cenovnik, bool pad_codes);
    // The owner's list as set_items shows it with codes padded: drawn again
    // only when it was replaced since it was last shown here; items given
    // new values or appended since are drawn alone. A list that could not
    // be read shows what was read of it last.
    void show_held(const core::LoadedSets& sets, core::DataSetId id);
    // The row as shown, for the edit and the delete.
    const MaterialRow& material(int row) const;
    // The row's place in the list the rows were made from.
    std::size_t position(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        std::size_t position;
        QString key;
        MaterialRow shown;
    };
    Row row_of(const Json& item, std::size_t position, bool pad_codes) const;
    std::vector<Row> rows_;
    struct Shown {
        core::DataSetId id;
        std::uint64_t version = 0;
    };
    std::optional<Shown> shown_;  // the held list the rows are, at that version
};

// Shows the rows whose list places the search found; every row while no
// search result is set.
class CenovnikFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit CenovnikFilter(QObject* parent = nullptr);
    void show_positions(const std::vector<std::size_t>& positions);
    void show_all();
    bool filtering() const { return shown_.has_value(); }

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

private:
    std::optional<std::set<std::size_t>> shown_;
};

}  // namespace vlx::masterdata
