// The entries table of the FIFO report window, newest first. Qt::UserRole of
// a cell is the entry's id as stored.
#pragma once

#include <array>
#include <vector>

#include <QAbstractTableModel>
#include <QString>

#include "stock/fifo_report.h"

namespace vlx::stock {

class FifoReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Id = 0, DatumVreme, TipOperacije, Opis, Detalji, Korisnik, ColumnCount };

    FifoReportModel(std::vector<fifo_izvestaj::TableRow> rows, const fifo_izvestaj::Captions& captions,
                    QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const std::vector<fifo_izvestaj::TableRow>& rows() const { return rows_; }

private:
    std::vector<fifo_izvestaj::TableRow> rows_;
    std::array<QString, ColumnCount> headings_;
};

}  // namespace vlx::stock
