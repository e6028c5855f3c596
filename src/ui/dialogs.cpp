#include "ui/dialogs.h"

#include "core/json.h"
#include "core/numbers.h"
#include "i18n/jezici.h"
#include "ui/busy_cursor.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace vlx::ui {

namespace {

// The answer as the number dialog reads it: the reader of every typed
// amount, the field named "Amount".
core::Result<core::DecimalInput> read_answer(const QString& answer) {
    return core::read_typed_number(answer.toStdString(), i18n::prevod("iznos").toStdString());
}

}  // namespace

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
        return read_answer(*answer)->value;
    }
}

void WidgetDialogs::info(const QString& title, const QString& text) {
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
    return QMessageBox::question(parent_, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<QString> WidgetDialogs::ask_text(const QString& title, const QString& prompt, bool masked) {
    const NormalCursor normal;
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, title, prompt, masked ? QLineEdit::Password : QLineEdit::Normal,
                                               QString(), &ok);
    if (!ok) return std::nullopt;
    return text;
}

QString WidgetDialogs::choose_folder(const QString& title, const QString& start) {
    const NormalCursor normal;
    return QFileDialog::getExistingDirectory(parent_, title, start);
}

QString WidgetDialogs::choose_open_file(const QString& title, const QString& filter) {
    const NormalCursor normal;
    return QFileDialog::getOpenFileName(parent_, title, QString(), filter);
}

QString WidgetDialogs::choose_save_file(const QString& title, const QString& suggested_name, const QString& filter) {
    const NormalCursor normal;
    return QFileDialog::getSaveFileName(parent_, title, suggested_name, filter);
}

}  // namespace vlx::ui
