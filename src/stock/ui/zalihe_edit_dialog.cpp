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
    auto* materijal = new QLineEdit(core::to_qstring(start.materijal), frame);
    materijal->setReadOnly(true);
    rows->addRow(prevod("material") + ":", materijal);
    sifra_ = new QLineEdit(core::to_qstring(start.sifra_proizvoda), frame);
    rows->addRow(prevod("sifra_proizvoda") + ":", sifra_);
    kolicina_ = new QLineEdit(core::to_qstring(start.kolicina), frame);
    rows->addRow(prevod("kolicina") + ":", kolicina_);
    jedinica_ = new QLineEdit(core::to_qstring(start.jedinica), frame);
    rows->addRow(prevod("jedinica") + ":", jedinica_);
    cena_ = new QLineEdit(core::to_qstring(start.cena), frame);
    rows->addRow(prevod("cena") + ":", cena_);
    vlx::ui::takes_up_to(sifra_, vlx::ui::longest::code());
    vlx::ui::takes_up_to(kolicina_, vlx::ui::longest::number());
    vlx::ui::takes_up_to(jedinica_, vlx::ui::longest::text(10));
    vlx::ui::takes_up_to(cena_, vlx::ui::longest::number());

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

CorrectionForm ZaliheEditDialog::form() const {
    CorrectionForm f = start_;
    f.sifra_proizvoda = core::trim_ascii(core::to_std_string(sifra_->text()));
    f.kolicina = core::trim_ascii(core::to_std_string(kolicina_->text()));
    f.jedinica = core::trim_ascii(core::to_std_string(jedinica_->text()));
    f.cena = core::trim_ascii(core::to_std_string(cena_->text()));
    return f;
}

void ZaliheEditDialog::save_changes() {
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
    return dialog.form();
}

}  // namespace vlx::stock
