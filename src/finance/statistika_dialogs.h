// The three report windows of the statistics page: separate, non-modal
// windows over the root window, each showing the report it was opened with.
#pragma once

#include <QString>

#include "core/json.h"

class QWidget;

namespace vlx::ui {
class Dialogs;
}

namespace vlx::finance {

// The system overview: a heading, the report date and seven sub-tabs of
// figures; its Export PDF says that the export is not available.
QWidget* open_system_overview_window(QWidget* parent, const Json& report, vlx::ui::Dialogs* dialogs);

// The material chain for `materijal`: a heading and the report's error text
// in red.
QWidget* open_material_chain_window(QWidget* parent, const QString& materijal, const Json& report);

// The financial report over the period typed (Start / End where nothing was
// typed): four empty sub-tabs and an Export PDF that makes the folder
// "reports" under `base_dir` and names the file it would write.
QWidget* open_financial_report_window(QWidget* parent, const Json& report, vlx::ui::Dialogs* dialogs,
                                      const QString& base_dir);

}  // namespace vlx::finance
