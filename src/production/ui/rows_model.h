// A table of text rows for the production pages: each row its cells and a
// key (Qt::UserRole of any cell), which maps a selection back to its record.
#pragma once

#include <vector>

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

namespace vlx::production {

class RowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        QStringList cells;
        QString key;
    };

    explicit RowsModel(QStringList headers, QObject* parent = nullptr);

    void set_rows(std::vector<Row> rows);
    const Row* row_at(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList headers_;
    std::vector<Row> rows_;
};

}  // namespace vlx::production
