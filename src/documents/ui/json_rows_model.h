// A table model over a JSON list: each row's cells come from a function, and
// Qt::UserRole gives the row's key field.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include "core/json.h"
#include "core/loaded_sets.h"

namespace vlx::documents {

// Rows of a JSON list under fixed columns; Qt::UserRole gives the row's key.
class JsonRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Cells = std::function<QStringList(const Json& row)>;
    JsonRowsModel(QStringList headings, Cells cells, QString key_field, QObject* parent = nullptr);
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
    std::vector<QStringList> rows_;
    std::vector<QString> keys_;
    struct Shown {
        core::DataSetId id;
        std::uint64_t version;
    };
    std::optional<Shown> shown_;  // the held set the rows are, at that version
};

}  // namespace vlx::documents
