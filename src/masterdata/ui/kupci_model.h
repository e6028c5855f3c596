// The customers table: one row per customer record, in stored order, one
// column per customer field that is a column (CUSTOMER_FIELDS).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include <QString>

#include "core/json.h"
#include "ui/row_changes.h"

namespace vlx::masterdata {

// Qt::UserRole of any cell is the customer's name, by which the page finds
// the record again.
class KupciModel : public ui::FollowingRowsModel {
    Q_OBJECT
public:
    explicit KupciModel(QObject* parent = nullptr);

    // The column of the field of `key`; nothing when it is no column.
    static std::optional<int> column_of(std::string_view key);

    // Elements that are no records are left out. The rows that differ from
    // those shown change, come or go as such; rows of other customers in
    // their places are a new list.
    void set_customers(const Json& kupci);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        QString naziv;
        std::vector<QString> cells;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> rows_;
};

}  // namespace vlx::masterdata
