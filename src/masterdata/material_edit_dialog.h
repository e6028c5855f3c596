// The price-list edit dialog and the choices its combo boxes share with the
// page's form. The dialog hands what the user typed to the page's save and
// never saves itself; the page reaches it through MaterialEditor, which
// tests answer instead.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QString>
#include <QStringList>

#include "masterdata/cenovnik.h"

class QComboBox;
class QWidget;

namespace vlx::masterdata {

// The seven unit labels in the language of the moment, "kom" first.
QStringList unit_choices();
// Fills a type field: the labels of "Material" and "Finished goods", each
// with its stored type as the item's data, and `stored` as it stands when it
// is another type (an older one), so a save without a new choice keeps it;
// the item of `stored` chosen ("Material" when empty).
void fill_type_choices(QComboBox* box, std::string_view stored);
// The stored type of the item chosen in a field fill_type_choices filled.
std::string chosen_type(const QComboBox* box);

// The page's save of what the dialog holds: nothing once it is stored, else
// why not, which the dialog shows while it stays open.
using MaterialSave = std::function<std::optional<QString>(const MaterialForm&)>;

class MaterialEditor {
public:
    virtual ~MaterialEditor() = default;
    // Shows `row`'s code and `typed` (name, price, unit, type) and hands
    // each save to `save`: the form that was stored, nothing on cancel.
    virtual std::optional<MaterialForm> edit_material(const MaterialRow& row, const MaterialForm& typed,
                                                      const MaterialSave& save) = 0;
};

// The modal dialog over `parent`, centred on the screen; a refused save
// shows its reason in the dialog, over the buttons.
class MaterialEditDialog : public MaterialEditor {
public:
    explicit MaterialEditDialog(QWidget* parent) : parent_(parent) {}
    std::optional<MaterialForm> edit_material(const MaterialRow& row, const MaterialForm& typed,
                                              const MaterialSave& save) override;

private:
    QWidget* parent_;
};

}  // namespace vlx::masterdata
