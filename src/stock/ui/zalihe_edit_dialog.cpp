/*
 * Shows a stock entry's correctable fields in a modal dialog and returns them as typed once the
 * check lets them through. The constructor builds a line for each field that STOCK_FIELDS assigns
 * to the dialog and pairs it with its form member in typed_. form reads those pairs back,
 * save_changes runs the check on the result, and edit_correction wraps the whole exchange in one
 * call.
 */
#include "stock/ui/zalihe_edit_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/text.h"
#include "i18n/jezici.h"
#include "stock/stock_record.h"
#include "stock/ui/field_widths.h"
#include "ui/shown_windows.h"
#include "ui/status_line.h"

namespace vlx::stock {

using i18n::prevod;

ZaliheEditDialog::ZaliheEditDialog(QWidget* parent, const CorrectionForm& start, CorrectionCheck check)
    : QDialog(parent), start_(start), check_(std::move(check)) {
    setWindowTitle(prevod("edit_transaction") + ": " + core::to_qstring(start.materijal));
    setModal(true);
    resize(500, 400);

    auto* main = new QVBoxLayout(this);
    auto* frame = new QGroupBox(prevod("edit_transaction"), this);
    auto* rows = new QFormLayout(frame);
    main->addWidget(frame);
    for (const StockField& field : STOCK_FIELDS) {
        if (!field.correction) continue;
        auto* line = new QLineEdit(core::to_qstring(start.*field.correction), frame);
        rows->addRow(prevod(field.label) + ":", line);
        // The material names the entry; the others are corrected.
        if (field.correction == &CorrectionForm::materijal) {
            // Left out of typed_, so form returns the material exactly as it came in.
            line->setReadOnly(true);
            continue;
        }
        vlx::ui::takes_up_to(line, longest_of(field));
        typed_.emplace_back(field.correction, line);
    }
    // These lookups search typed_ and so must come after the loop has filled it.
    sifra_ = typed_field(&CorrectionForm::sifra_proizvoda);
    kolicina_ = typed_field(&CorrectionForm::kolicina);
    jedinica_ = typed_field(&CorrectionForm::jedinica);
    cena_ = typed_field(&CorrectionForm::cena);

    refusal_ = ui::refusal_line(this);
    main->addWidget(refusal_);
    auto* buttons = new QHBoxLayout();
    main->addLayout(buttons);
    save_ = new QPushButton(prevod("save_changes"), this);
    auto* cancel = new QPushButton(prevod("cancel"), this);
    buttons->addWidget(save_);
    buttons->addWidget(cancel);
    connect(save_, &QPushButton::clicked, this, [this] { save_changes(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

ZaliheEditDialog::~ZaliheEditDialog() = default;

// Gives nullptr for a member without an editable line, such as materijal.
QLineEdit* ZaliheEditDialog::typed_field(std::string CorrectionForm::*member) const {
    for (const auto& [of, line] : typed_)
        if (of == member) return line;
    return nullptr;
}

CorrectionForm ZaliheEditDialog::form() const {
    // Starts from the form passed in, so members without an editable line keep their values; the
    // typed ones are trimmed.
    CorrectionForm f = start_;
    for (const auto& [member, line] : typed_) f.*member = core::trim_ascii(core::to_std_string(line->text()));
    return f;
}

void ZaliheEditDialog::save_changes() {
    // Without a check every input is accepted. A refusal leaves the dialog open with the typed
    // texts in place and shows the reason under the fields.
    const auto refused = check_ ? check_(form()) : std::nullopt;
    if (!refused) {
        accept();
        return;
    }
    ui::show_refusal(refusal_, core::to_qstring(refused->text()));
}

std::optional<CorrectionForm> edit_correction(QWidget* parent, const CorrectionForm& start,
                                              const CorrectionCheck& check) {
    ZaliheEditDialog dialog(parent, start, check);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The lines are read again after the dialog has closed, which works because the dialog is a
    // local that lives until this return.
    return dialog.form();
}

}  // namespace vlx::stock
