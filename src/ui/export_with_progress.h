// The export a page offers: a save path asked for, the file written under the
// progress dialog with a cancel, then a cancel said as a cancel, a failure as
// an error and the success with the path, in boxes or on the page's status
// line. What differs from page to page is said by the parameters.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include <QString>

#include "core/database_check.h"
#include "core/result.h"
#include "core/text.h"
#include "ui/progress_dialog.h"

class QWidget;

namespace vlx::ui {

class Dialogs;
class StatusLine;

// The save dialog of an export.
struct SaveChoice {
    QString title = {};
    QString filter = {};
    QString suggested_name = {};
    // The path to write for the one chosen (a suffix added, say); the chosen
    // path itself when not set.
    std::function<QString(const QString& chosen)> complete = {};
};

// `suffix` added to a chosen path that does not end with it, in any case.
std::function<QString(const QString&)> ending_with(QString suffix);
// `suffix` added to a chosen path whose file name has no suffix.
std::function<QString(const QString&)> suffix_when_none(QString suffix);

// The path to write, as `choice` completes what the user chose; empty when
// the dialog was cancelled.
QString ask_save_path(Dialogs& dialogs, const SaveChoice& choice);

// Where an export tells how it went: in boxes (the success and a cancel as
// information, a failure as an error), or on a page's status line (the
// success in `done_kind`, a cancel as information, a failure as an error);
// a page that says one of them elsewhere replaces that one.
struct ExportTold {
    static ExportTold in_boxes(Dialogs& dialogs);
    static ExportTold on_status_line(StatusLine& line, core::MessageKind done_kind = core::MessageKind::success);

    std::function<void(const QString& text)> canceled;
    std::function<void(const QString& text)> failed;
    std::function<void(const QString& text)> done;
};

struct Export {
    // Disabled while the work runs; the progress dialog stands over its window.
    QWidget* widget = nullptr;
    QString progress_title;
    WorkProgress::Show show = WorkProgress::Show::after_half_a_second;
    ExportTold told;
    // Said when the user cancelled; nothing when empty (the export wrote nothing).
    QString canceled;
    std::function<QString(const core::Failure&)> failed;
    // The success, told with the path written.
    std::function<QString(const QString& path)> done;
};

namespace detail {

inline QString written_path(const core::Status&, const QString& path) { return path; }
// Work that settles the file's name itself answers the path it wrote.
inline QString written_path(const core::Result<std::string>& written, const QString&) {
    return core::to_qstring(*written);
}

}  // namespace detail

// Runs `work(path, progress)` (a core::Status, or the path it wrote as a
// core::Result<std::string>) under a progress dialog titled as `how` says,
// with a cancel, and tells how it went; a path that names the open database
// or one of its journal files is refused as a failure without any work.
// Gives the path written; empty when the work was cancelled or failed.
template <class Work>
QString export_to(const Export& how, const QString& path, Work&& work) {
    if (auto refusal = core::live_database_refusal(core::to_std_string(path))) {
        how.told.failed(how.failed(*refusal));
        return {};
    }
    bool canceled = false;
    const auto written = with_progress(
            how.widget, how.progress_title, WorkProgress::Cancel::allowed, how.show,
            [&](const core::Progress& progress) { return work(path, progress); }, &canceled);
    if (canceled && !written) {
        if (!how.canceled.isEmpty()) how.told.canceled(how.canceled);
        return {};
    }
    if (!written) {
        how.told.failed(how.failed(written.error()));
        return {};
    }
    const QString done = detail::written_path(written, path);
    how.told.done(how.done(done));
    return done;
}

// The same to the path asked for through `dialogs` as `choice` says; empty,
// with nothing told, when the user chose none.
template <class Work>
QString export_with_progress(const Export& how, Dialogs& dialogs, const SaveChoice& choice, Work&& work) {
    const QString path = ask_save_path(dialogs, choice);
    if (path.isEmpty()) return {};
    return export_to(how, path, std::forward<Work>(work));
}

}  // namespace vlx::ui
