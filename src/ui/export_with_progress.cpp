// The save path of an export and where it tells how the export went.
#include "ui/export_with_progress.h"

#include <QFileInfo>

#include "i18n/jezici.h"
#include "ui/dialogs.h"
#include "ui/status_line.h"

namespace vlx::ui {

using i18n::prevod;

// With ".zip", "a.ZIP" stays as it is and "a.txt" becomes "a.txt.zip".
std::function<QString(const QString&)> ending_with(QString suffix) {
    return [suffix = std::move(suffix)](const QString& chosen) {
        return chosen.endsWith(suffix, Qt::CaseInsensitive) ? chosen : chosen + suffix;
    };
}

// With ".pdf", "report" becomes "report.pdf", but "report.old" stays, since any suffix counts.
std::function<QString(const QString&)> suffix_when_none(QString suffix) {
    return [suffix = std::move(suffix)](const QString& chosen) {
        return QFileInfo(chosen).suffix().isEmpty() ? chosen + suffix : chosen;
    };
}

QString ask_save_path(Dialogs& dialogs, const SaveChoice& choice) {
    const QString chosen = dialogs.choose_save_file(choice.title, choice.suggested_name, choice.filter);
    // Returns before `complete` runs, which could otherwise turn a cancel into a path such as
    // ".pdf".
    if (chosen.isEmpty()) return {};
    return choice.complete ? choice.complete(chosen) : chosen;
}

// The functions keep a reference, so `dialogs` must outlive the result. They are listed in the
// field order canceled, failed, done; all share one type, so a swap would still compile.
ExportTold ExportTold::in_boxes(Dialogs& dialogs) {
    return {[&dialogs](const QString& text) { dialogs.info(prevod("info"), text); },
            [&dialogs](const QString& text) { dialogs.error(prevod("greska"), text); },
            [&dialogs](const QString& text) { dialogs.info(prevod("uspeh"), text); }};
}

// `line` is held by reference and must outlive the result; `done_kind` is copied.
ExportTold ExportTold::on_status_line(StatusLine& line, core::MessageKind done_kind) {
    return {[&line](const QString& text) { line.show_message(text, core::MessageKind::info); },
            [&line](const QString& text) { line.show_message(text, core::MessageKind::error); },
            [&line, done_kind](const QString& text) { line.show_message(text, done_kind); }};
}

}  // namespace vlx::ui
