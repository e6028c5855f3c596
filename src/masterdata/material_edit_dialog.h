// The price-list edit dialog and the choices its combo boxes share with the
// page's form. The dialog returns what the user typed and never saves; the
// page reaches it through MaterialEditor, which tests answer instead.
#pragma once

#include <optional>

#include <QStringList>

#include "masterdata/cenovnik.h"

class QWidget;

namespace vlx::masterdata {

// The seven unit labels in the language of the moment, "kom" first.
QStringList unit_choices();
// The labels of "Material" and "Finished goods".
QStringList type_choices();

class MaterialEditor {
public:
    virtual ~MaterialEditor() = default;
    // Shows `row`'s code and `typed` (name, price, unit, type); the form as
    // typed on save, nothing on cancel.
    virtual std::optional<MaterialForm> edit_material(const MaterialRow& row, const MaterialForm& typed) = 0;
};

// The modal dialog over `parent`, centred on the screen.
class MaterialEditDialog : public MaterialEditor {
public:
    explicit MaterialEditDialog(QWidget* parent) : parent_(parent) {}
    std::optional<MaterialForm> edit_material(const MaterialRow& row, const MaterialForm& typed) override;

private:
    QWidget* parent_;
};

}  // namespace vlx::masterdata
