// The finance pages' tables: rows of texts under their headings, with the
// record's key under Qt::UserRole of every cell of its row.
#pragma once

#include <vector>

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

namespace vlx::finance {

class RowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        QStringList cells;
        QString key;
    };

    explicit RowsModel(QStringList headers, QObject* parent = nullptr);

    void set_rows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }
    // The key of a row; empty outside the rows.
    QString key_at(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList headers_;
    std::vector<Row> rows_;
};

}  // namespace vlx::finance
