// The edit dialog of a delivery note: number, customer, date and the lines,
// on a copy; it returns the edited form and saves nothing.
#pragma once

#include <optional>

#include "core/json.h"
#include "documents/otpremnice.h"

class QWidget;

namespace vlx::ui {
class Dialogs;
}

namespace vlx::documents {

// Product choices: the names of the finished goods, then of the price-list
// items of the types "Materijal" (the default), "Gotov proizvod", "Usluga".
std::vector<std::string> edit_product_choices(const Json& gotovi_proizvodi, const Json& cenovnik);

// Nothing when the user cancels.
std::optional<NoteForm> edit_note_dialog(QWidget* parent, const Json& note, const Json& gotovi_proizvodi,
                                         const Json& cenovnik, vlx::ui::Dialogs& dialogs);

}  // namespace vlx::documents
