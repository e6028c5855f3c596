// The FIFO report window of one material: its statistics, the log entries
// about it newest first, and buttons for the workbook export, a fresh
// report, the text copy and closing. Not modal; every report is a new
// window. The window holds the entries it was built with; the stock page
// does the exports and the refresh.
#pragma once

#include <vector>

#include <QDialog>
#include <QString>

#include "core/json.h"
#include "stock/fifo_report.h"

class QLabel;
class QPushButton;
class QTableView;

namespace vlx::stock {

class FifoReportModel;

class FifoReportDialog : public QDialog {
    Q_OBJECT
public:
    FifoReportDialog(QWidget* owner, QString sifra_proizvoda, QString materijal, std::vector<Json> entries);

    const QString& sifra_proizvoda() const { return sifra_; }
    const QString& materijal() const { return materijal_; }
    const std::vector<Json>& entries() const { return entries_; }

    QLabel* statistics_label() const { return statistics_; }
    QTableView* table() const { return table_; }
    FifoReportModel* model() const { return model_; }
    QPushButton* export_button() const { return export_; }
    QPushButton* refresh_button() const { return refresh_; }
    QPushButton* copy_button() const { return copy_; }

signals:
    void export_requested();
    void refresh_requested();
    void copy_requested();

private:
    QString sifra_, materijal_;
    std::vector<Json> entries_;
    QLabel* statistics_ = nullptr;
    QTableView* table_ = nullptr;
    FifoReportModel* model_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* copy_ = nullptr;
};

}  // namespace vlx::stock
