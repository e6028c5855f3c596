// The edit dialog of a pallet: plain entries for every field, no choices and
// no stock shown. Save asks `check` first and stays open on a refusal; the
// dialog hands the edited fields back and saves nothing.
#pragma once

#include <functional>
#include <optional>

#include "core/json.h"
#include "core/result.h"
#include "production/palete.h"

class QWidget;

namespace vlx::ui {
class Dialogs;
}

namespace vlx::production {

// Nothing when the edit may be saved, else the refusal to show.
using CheckPalletEdit = std::function<std::optional<core::Failure>(const PalletEdit& edit)>;

// Nothing when the user cancels or closes the window.
std::optional<PalletEdit> edit_pallet_dialog(QWidget* parent, const Json& paleta, const CheckPalletEdit& check,
                                             vlx::ui::Dialogs& dialogs);

}  // namespace vlx::production
