// A table model over a JSON list: each row's cells come from a function, and
// Qt::UserRole gives the row's key field.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "ui/row_changes.h"

namespace vlx::documents {

// Rows of a JSON list under fixed columns; Qt::UserRole gives the row's key.
class JsonRowsModel : public ui::FollowingRowsModel {
    Q_OBJECT
public:
    using Cells = std::function<QStringList(const Json& row)>;
    JsonRowsModel(QStringList headings, Cells cells, QString key_field, QObject* parent = nullptr);
    // The rows that differ from those shown change, come or go as such;
    // rows of other keys in their places are a new list.
    void postavi(const Json& rows);
    // The owner's set: drawn again only when it was replaced since it was
    // last shown here; entries it only gained at its end are added alone.
    void postavi_held(const core::LoadedSets& sets, core::DataSetId id);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList headings_;
    Cells cells_;
    QString key_field_;
    struct Row {
        QStringList cells;
        QString key;
        bool operator==(const Row&) const = default;
    };
    Row row_of(const Json& row) const;
    std::vector<Row> rows_;
    struct Shown {
        core::DataSetId id;
        std::uint64_t version;
    };
    std::optional<Shown> shown_;  // the held set the rows are, at that version
};

}  // namespace vlx::documents
