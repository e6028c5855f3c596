// A table of text rows under their headings: each row its cells and a key
// (Qt::UserRole of every cell of the row), which maps a selection back to
// its record. Pages fill it with rows made by their logic.
#pragma once

#include <vector>

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

namespace vlx::ui {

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
    std::vector<Row> rows_;
};

}  // namespace vlx::ui
