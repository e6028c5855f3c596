/*
 * Serves a fixed list of report rows to a Qt view: the headings are converted once on
 * construction, the cells each time the view asks.
 */
#include "stock/ui/fifo_report_model.h"

#include "core/text.h"
#include "stock/ui/table_heading.h"

namespace vlx::stock {

// Headings and row cells are both indexed by Column, so a column added on one side alone stops the
// build.
static_assert(FifoReportModel::ColumnCount == static_cast<int>(fifo_izvestaj::COLUMNS));

FifoReportModel::FifoReportModel(std::vector<fifo_izvestaj::TableRow> rows, const fifo_izvestaj::Captions& captions,
                                 QObject* parent)
    : QAbstractTableModel(parent), rows_(std::move(rows)) {
    const auto heads = fifo_izvestaj::headings(captions);
    for (std::size_t c = 0; c < heads.size(); ++c) headings_[c] = core::to_qstring(heads[c]);
}

int FifoReportModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FifoReportModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant FifoReportModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount) return {};
    const auto& row = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) return core::to_qstring(row.cells[static_cast<std::size_t>(index.column())]);
    // Given for every column, so any cell of a row leads to its entry.
    if (role == Qt::UserRole) return core::to_qstring(row.cells[Id]);
    return {};
}

QVariant FifoReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return column_heading(headings_, section, orientation, role);
}

}  // namespace vlx::stock
