/*
 * Shows the modal messages, questions and file choosers, and holds the rules for a typed number.
 * Each box lifts the busy cursor while it is up. The three choosers build their dialog through
 * make_file_dialog and read the answer with answer_of. ask_number works only through the virtual
 * ask_text and error, looping until number_refusal has nothing to say or the user cancels.
 */
#include "ui/dialogs.h"

#include "core/json.h"
#include "core/numbers.h"
#include "i18n/jezici.h"
#include "ui/busy_cursor.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>

namespace vlx::ui {

namespace {

// The answer as the number dialog reads it: the reader of every typed
// amount, the field named "Amount".
core::Result<core::DecimalInput> read_answer(const QString& answer) {
    // Shared by number_refusal and ask_number, so the value returned is read by the same rules as
    // the value checked.
    return core::read_typed_number(answer.toStdString(), core::FieldLabel{"iznos", "Amount"});
}

// Icons and type names of a file chooser's files told from their names
// alone: the default provider reads a file whose name does not tell its
// type (the database, its "-wal" and "-shm").
class IconsByName : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override {
        // Folders, drives and paths that do not exist go to Qt's provider; only regular files need
        // the name-only way.
        if (!info.isFile()) return QFileIconProvider::icon(info);
        // MatchExtension keeps the lookup to the name; the default mode may open the file.
        const QMimeType type = names_.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        QIcon themed = QIcon::fromTheme(type.iconName());
        if (themed.isNull()) themed = QIcon::fromTheme(type.genericIconName());
        // A theme may lack both the exact and the generic icon, so a plain file icon is the last
        // resort.
        return themed.isNull() ? QFileIconProvider::icon(QAbstractFileIconProvider::File) : themed;
    }
    QString type(const QFileInfo& info) const override {
        if (!info.isFile()) return QFileIconProvider::type(info);
        const QMimeType type = names_.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        return type.comment().isEmpty() ? type.name() : type.comment();
    }

private:
    QMimeDatabase names_;
};

// The path the user chose in `dialog`, shown modal; empty when cancelled.
QString answer_of(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return {};
    // value(0) gives an empty string for an empty list, which callers read as a cancel.
    return dialog.selectedFiles().value(0);
}

}  // namespace

// The dialog is returned set up but not shown; the caller owns it and runs it.
std::unique_ptr<QFileDialog> make_file_dialog(QWidget* parent, FileChoice choice, const QString& title,
                                              const QString& start, const QString& filter) {
    // Kept for the program's life: a dialog does not own its provider.
    static auto* const icons = new IconsByName;
    auto dialog = std::make_unique<QFileDialog>(parent, title, start, filter);
#ifndef Q_OS_WIN
    // Qt uses the icon provider only in its own dialog, so without this option the desktop's
    // chooser would ignore it.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
#endif
    dialog->setIconProvider(icons);
    switch (choice) {
        case FileChoice::folder:
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly);
            break;
        case FileChoice::open_file:
            dialog->setFileMode(QFileDialog::ExistingFile);
            break;
        case FileChoice::save_file:
            dialog->setFileMode(QFileDialog::AnyFile);
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            break;
    }
    return dialog;
}

// The tests go from reading to range: text that cannot be read gives the reader's own message, a
// reading that is no number comes next, and only a number is compared. The minimum itself is
// allowed: with 0, "-1" is refused and "0" taken.
std::optional<QString> number_refusal(const QString& answer, std::optional<double> minimum) {
    const auto read = read_answer(answer);
    if (!read) return QString::fromStdString(read.error().text());
    if (!read->is_number()) return i18n::prevod("unesite_ispravan_broj");
    if (minimum && read->value < *minimum)
        return i18n::prevod("vrednost_mora_biti_najmanje") + " " + QString::fromStdString(core::format_float(*minimum));
    return std::nullopt;
}

std::optional<double> Dialogs::ask_number(const QString& title, const QString& prompt,
                                          std::optional<double> minimum) {
    for (;;) {
        const auto answer = ask_text(title, prompt);
        if (!answer) return std::nullopt;
        if (const auto refusal = number_refusal(*answer, minimum)) {
            error(title, *refusal);
            continue;
        }
        // Dereferenced without a test because number_refusal has just read the same text
        // successfully.
        return read_answer(*answer)->value;
    }
}

void WidgetDialogs::info(const QString& title, const QString& text) {
    // Lives until the modal box has closed, then the busy cursor below it on the stack shows
    // again.
    const NormalCursor normal;
    QMessageBox::information(parent_, title, text);
}
void WidgetDialogs::warning(const QString& title, const QString& text) {
    const NormalCursor normal;
    QMessageBox::warning(parent_, title, text);
}
void WidgetDialogs::error(const QString& title, const QString& text) {
    const NormalCursor normal;
    QMessageBox::critical(parent_, title, text);
}

bool WidgetDialogs::ask_yes_no(const QString& title, const QString& text) {
    const NormalCursor normal;
    // No is the default button, so a hasty Enter does not agree; closing the box also gives false.
    return QMessageBox::question(parent_, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<QString> WidgetDialogs::ask_text(const QString& title, const QString& prompt, bool masked) {
    const NormalCursor normal;
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, title, prompt, masked ? QLineEdit::Password : QLineEdit::Normal,
                                               QString(), &ok);
    // `ok` tells a cancel from an empty line the user accepted: the first gives nothing, the
    // second an empty string.
    if (!ok) return std::nullopt;
    return text;
}

QString WidgetDialogs::choose_folder(const QString& title, const QString& start) {
    const NormalCursor normal;
    // The temporary dialog lives to the end of this statement, long enough for answer_of to run it
    // and copy the path out.
    return answer_of(*make_file_dialog(parent_, FileChoice::folder, title, start));
}

QString WidgetDialogs::choose_open_file(const QString& title, const QString& filter) {
    const NormalCursor normal;
    return answer_of(*make_file_dialog(parent_, FileChoice::open_file, title, QString(), filter));
}

QString WidgetDialogs::choose_save_file(const QString& title, const QString& suggested_name, const QString& filter) {
    const NormalCursor normal;
    // The suggested name takes the place of the start folder; Qt preselects it as the file name.
    return answer_of(*make_file_dialog(parent_, FileChoice::save_file, title, suggested_name, filter));
}

}  // namespace vlx::ui
