/*
 * Builds the whole report window in its constructor: the entries are taken over, the statistics
 * and table rows are derived from them, and a row of buttons is set below. Nothing is recalculated
 * afterwards, so the window shows the log as it was when opened. Export, refresh and copy only
 * raise signals, whose receiver reads code, material and entries through the getters; closing is
 * handled here.
 */
#include "stock/fifo_report_dialog.h"

#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/text.h"
#include "i18n/jezici.h"
#include "stock/ui/fifo_report_model.h"

namespace vlx::stock {

using i18n::prevod;

namespace {
constexpr int kWidth = 1200;
constexpr int kHeight = 800;
constexpr int kTableRows = 15;
}  // namespace

// The arguments are moved into the members, so the body must read sifra_, materijal_ and entries_,
// never the emptied parameters.
FifoReportDialog::FifoReportDialog(QWidget* owner, QString sifra, QString materijal, std::vector<Json> entries)
    : QDialog(owner, Qt::Window), sifra_(std::move(sifra)), materijal_(std::move(materijal)),
      entries_(std::move(entries)) {
    // Closing deletes the object, so it must be created with new, and a pointer kept elsewhere is
    // dead after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    const auto captions = fifo_izvestaj::Captions::current();
    const QString heading_text = prevod("fifo_report") + " - " + materijal_;
    setWindowTitle(heading_text);
    resize(kWidth, kHeight);

    auto* main = new QVBoxLayout(this);
    auto* heading = new QLabel(heading_text, this);
    QFont heading_font(QStringLiteral("Arial"), 14);
    heading_font.setBold(true);
    heading->setFont(heading_font);
    heading->setAlignment(Qt::AlignHCenter);
    heading->setContentsMargins(0, 10, 0, 10);
    main->addWidget(heading);

    auto* stats_box = new QGroupBox(prevod("statistics"), this);
    auto* stats_layout = new QVBoxLayout(stats_box);
    stats_layout->setContentsMargins(10, 10, 10, 10);
    const auto stats = fifo_izvestaj::statistics(entries_, core::to_std_string(sifra_));
    statistics_ = new QLabel(core::to_qstring(fifo_izvestaj::statistics_text(stats, captions)), stats_box);
    statistics_->setFont(QFont(QStringLiteral("Arial"), 10));
    statistics_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stats_layout->addWidget(statistics_);
    main->addWidget(stats_box);

    auto* entries_box = new QGroupBox(prevod("transaction_history_log"), this);
    auto* entries_layout = new QVBoxLayout(entries_box);
    entries_layout->setContentsMargins(10, 10, 10, 10);
    table_ = new QTableView(entries_box);
    // The model receives its own rows, built from entries_, which stay untouched for the exports.
    // It is a child of the table and goes with it.
    model_ = new FifoReportModel(fifo_izvestaj::table_rows(entries_, captions), captions, table_);
    table_->setModel(model_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->setVisible(false);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Widths can only be set once the model is in place, because before that the table has no
    // columns.
    for (std::size_t c = 0; c < fifo_izvestaj::COLUMNS; ++c)
        table_->setColumnWidth(static_cast<int>(c), fifo_izvestaj::COLUMN_WIDTHS[c]);
    // Room for about fifteen rows: with a row height of 30 pixels the minimum is 450. The column
    // headings take their share of it.
    table_->setMinimumHeight(table_->verticalHeader()->defaultSectionSize() * kTableRows);
    entries_layout->addWidget(table_);
    main->addWidget(entries_box, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(5);
    main->addLayout(buttons);
    export_ = new QPushButton(prevod("export_excel"), this);
    refresh_ = new QPushButton(prevod("refresh"), this);
    copy_ = new QPushButton(prevod("copy_to_clipboard"), this);
    auto* close_button = new QPushButton(prevod("close"), this);
    buttons->addWidget(export_);
    buttons->addWidget(refresh_);
    buttons->addWidget(copy_);
    buttons->addStretch(1);
    buttons->addWidget(close_button);
    // These three connect a click to a signal of the dialog; with no receiver connected, the
    // button does nothing.
    connect(export_, &QPushButton::clicked, this, &FifoReportDialog::export_requested);
    connect(refresh_, &QPushButton::clicked, this, &FifoReportDialog::refresh_requested);
    connect(copy_, &QPushButton::clicked, this, &FifoReportDialog::copy_requested);
    connect(close_button, &QPushButton::clicked, this, &QDialog::close);
}

}  // namespace vlx::stock
