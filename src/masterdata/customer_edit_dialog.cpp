/*
 * Builds a modal form with one labelled entry for each typed customer field, runs it, and hands
 * back what the entries hold. CUSTOMER_FIELDS decides the rows and their order, and a field's key
 * ties its entry to its value in the form. Nothing is trimmed or stored here.
 */
#include "masterdata/customer_edit_dialog.h"

#include <string_view>
#include <utility>
#include <vector>

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/text.h"
#include "i18n/jezici.h"
#include "masterdata/ui/page_widgets.h"
#include "ui/shown_windows.h"

namespace vlx::masterdata {
namespace {

using i18n::prevod;

constexpr int kWidth = 500;
constexpr int kHeight = 400;
constexpr int kEntryChars = 50;

}  // namespace

std::optional<CustomerForm> CustomerEditDialog::edit_customer(const QString& naziv, const CustomerForm& typed) {
    QDialog dialog(parent_);
    dialog.setWindowTitle(prevod("edit_client") + ": " + naziv);
    dialog.setModal(true);
    dialog.resize(kWidth, kHeight);

    auto* layout = new QVBoxLayout(&dialog);
    auto* frame = new QGroupBox(prevod("edit_client"), &dialog);
    auto* frame_layout = new QVBoxLayout(frame);
    layout->addWidget(frame);

    // The keys view the constants in CUSTOMER_FIELDS, and the entries belong to the dialog through
    // their frame, so both stay valid until the answer is read below.
    std::vector<std::pair<std::string_view, QLineEdit*>> entries;
    for (const RecordField& field : CUSTOMER_FIELDS) {
        if (!field.typed()) continue;
        frame_layout->addWidget(new QLabel(prevod(field.label_key, field.label_fallback) + ":", frame));
        auto* entry = new QLineEdit(core::to_qstring(typed[field.key]), frame);
        vlx::ui::takes_up_to(entry, vlx::ui::longest::text(kEntryChars));
        frame_layout->addWidget(entry);
        entries.emplace_back(field.key, entry);
    }

    if (!exec_save_cancel(dialog, layout)) return std::nullopt;
    CustomerForm answer;
    for (const auto& [key, entry] : entries) answer.set(key, core::to_std_string(entry->text()));
    return answer;
}

}  // namespace vlx::masterdata
