/*
 * Builds a modal dialog for one price-list item, fills it from the typed form and returns the form
 * that was accepted, or nothing on cancel. Saving is left to the caller's callback: its refusal
 * text is shown in the dialog, and the form is returned only after it raised none. The product
 * type is kept as item data behind a translated label, so fill_type_choices and chosen_type have
 * to be used as a pair on the same box.
 */
#include "masterdata/material_edit_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

#include "core/text.h"
#include "masterdata/masterdata_fields.h"
#include "i18n/jezici.h"
#include "masterdata/ui/page_widgets.h"
#include "ui/shown_windows.h"
#include "ui/status_line.h"

namespace vlx::masterdata {
namespace {

using i18n::prevod;

constexpr int kDialogSize = 500;

// Editable, so setCurrentText can show a value that is not among the choices; a box that is not
// editable would ignore it.
QComboBox* choice_box(QWidget* parent, const QStringList& choices, const QString& current) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->addItems(choices);
    box->setCurrentText(current);
    return box;
}

}  // namespace

// The translated label is itself the unit's value, since the dialog reads the box's text back; a
// unit entered in another language stays as it was written.
QStringList unit_choices() {
    QStringList units;
    for (const char* key : {"kom", "kg", "m", "l", "m2", "m3", "pakovanje"}) units << prevod(key);
    return units;
}

void fill_type_choices(QComboBox* box, std::string_view stored) {
    box->clear();
    box->addItem(prevod("material", "Material"), core::to_qstring(fields::TIP_MATERIAL));
    box->addItem(prevod("finished_product", "Finished Product"), core::to_qstring(fields::TIP_FINISHED_GOODS));
    const QString value = core::to_qstring(stored.empty() ? fields::TIP_MATERIAL : stored);
    // An unlisted type becomes a third item that serves as its own label. For "Materijal" findData
    // gives -1, the item is added, and the next line selects it, so saving without a new choice
    // returns "Materijal" unchanged.
    if (box->findData(value) < 0) box->addItem(value, value);
    box->setCurrentIndex(box->findData(value));
}

std::string chosen_type(const QComboBox* box) {
    const QVariant data = box->currentData();
    // A box with no current item has no valid data, and then counts as "Material".
    return data.isValid() ? core::to_std_string(data.toString()) : std::string(fields::TIP_MATERIAL);
}

std::optional<MaterialForm> MaterialEditDialog::edit_material(const MaterialRow& row, const MaterialForm& typed,
                                                              const MaterialSave& save) {
    // Lives on the stack and owns its widgets, so every value has to be read before this method
    // returns.
    QDialog dialog(parent_);
    dialog.setWindowTitle(prevod("edit_material") + " - " + core::to_qstring(typed[fields::NAZIV]));
    dialog.setModal(true);
    dialog.resize(kDialogSize, kDialogSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centres a rectangle of the dialog's size in the area free of taskbars: 500 by 500 in a
        // 1920 by 1040 area at the origin lands at 710, 270. Without a primary screen the
        // placement is left to the window system.
        QRect frame(QPoint(), dialog.size());
        frame.moveCenter(screen->availableGeometry().center());
        dialog.move(frame.topLeft());
    }

    auto* layout = new QVBoxLayout(&dialog);
    auto* heading = new QLabel(prevod("edit_material"), &dialog);
    heading->setFont(QFont("Arial", 14, QFont::Bold));
    layout->addWidget(heading);

    // Each field under its label, as the price list describes it.
    const auto label = [&](std::string_view key) {
        // The lookup result is used unchecked, so only keys present in PRICE_LIST_FIELDS may be
        // passed.
        const RecordField& field = *field_of(PRICE_LIST_FIELDS, key);
        layout->addWidget(new QLabel(prevod(field.label_key, field.label_fallback) + ":", &dialog));
    };
    const auto entry = [&](std::string_view key, const std::string& text) {
        label(key);
        auto* edit = new QLineEdit(core::to_qstring(text), &dialog);
        layout->addWidget(edit);
        return edit;
    };
    // The code identifies the item and comes from the row, not from the typed form; it can be read
    // here but not changed.
    QLineEdit* code = entry(fields::SIFRA_PROIZVODA, row[fields::SIFRA_PROIZVODA]);
    code->setReadOnly(true);
    QLineEdit* name = entry(fields::NAZIV, typed[fields::NAZIV]);
    QLineEdit* price = entry(fields::CENA, typed[fields::CENA]);
    vlx::ui::takes_up_to(name, vlx::ui::longest::text(50));
    vlx::ui::takes_up_to(price, vlx::ui::longest::number());
    label(fields::JEDINICA);
    QComboBox* unit = choice_box(&dialog, unit_choices(), core::to_qstring(typed[fields::JEDINICA]));
    layout->addWidget(unit);
    label(fields::TIP_PROIZVODA);
    auto* type = new QComboBox(&dialog);
    fill_type_choices(type, typed[fields::TIP_PROIZVODA]);
    layout->addWidget(type);
    vlx::ui::takes_up_to(unit, vlx::ui::longest::text(15));
    vlx::ui::takes_up_to(type, vlx::ui::longest::text(20));
    layout->addStretch(1);
    QLabel* refusal = ui::refusal_line(&dialog);
    layout->addWidget(refusal);

    // Reads the widgets anew on each call, so every save attempt sees the current text. The code
    // is again taken from the row.
    const auto answer = [&] {
        return MaterialForm{{fields::SIFRA_PROIZVODA, row[fields::SIFRA_PROIZVODA]},
                            {fields::NAZIV, core::to_std_string(name->text())},
                            {fields::CENA, core::to_std_string(price->text())},
                            {fields::JEDINICA, core::to_std_string(unit->currentText())},
                            {fields::TIP_PROIZVODA, chosen_type(type)}};
    };
    // True means the save was accepted; an empty callback accepts everything. A refusal puts its
    // reason in the line above the buttons and gives false.
    const auto saved = [&] {
        const auto refused = save ? save(answer()) : std::nullopt;
        if (refused) ui::show_refusal(refusal, *refused);
        return !refused;
    };
    if (!exec_save_cancel(dialog, layout, saved)) return std::nullopt;
    return answer();
}

}  // namespace vlx::masterdata
