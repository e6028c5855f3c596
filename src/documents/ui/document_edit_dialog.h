// The edit dialog of a document (delivery note, invoice): number, customer
// and date over the table of its lines, an entry row that adds a line, and a
// button that deletes the selected line after asking. It works on a copy of
// the lines, hands back what was typed on Save, and saves nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"

class QWidget;

namespace vlx::ui {
class Dialogs;
}

namespace vlx::documents {

// The translation keys of the dialog's captions.
struct EditDialogTexts {
    const char* naslov = nullptr;    // window and group title
    const char* broj = nullptr;      // the number's label
    const char* kupac = nullptr;
    const char* datum = nullptr;
    const char* stavke = nullptr;    // the caption over the lines
    const char* proizvod = nullptr;  // the entry row's labels and buttons
    const char* kolicina = nullptr;
    const char* cena = nullptr;
    const char* dodaj = nullptr;
    const char* obrisi = nullptr;
    const char* sacuvaj = nullptr;
    const char* odustani = nullptr;
};

struct EditDialogOptions {
    EditDialogTexts texts;
    bool total_column = false;  // a quantity x price column
    bool row_numbers = true;    // the table's row headers
    int product_width = 0;      // minimum contents length of the product choice
    // The places of the lines the table shows; the others stay as they are.
    // Unset: every line.
    std::function<std::vector<std::size_t>(const Json& lines)> shown;
    // The line for the entry row's product, quantity and price (trimmed), or
    // the refusal to show.
    std::function<core::Result<Json>(const std::string& proizvod, const std::string& kolicina,
                                     const std::string& cena)>
            make_line;
};

struct EditedDocument {
    std::string kupac;
    std::string datum;
    std::string broj;
    Json stavke = Json::array();
};

// Shows the dialog modally over `parent` for `document` (its "broj", "kupac",
// "datum"; `lines` are its lines) with `product_choices` in the entry row;
// the edited form on Save, nothing on Cancel or when the window is closed.
std::optional<EditedDocument> edit_document_dialog(QWidget* parent, const Json& document, Json lines,
                                                   const std::vector<std::string>& product_choices,
                                                   const EditDialogOptions& options, vlx::ui::Dialogs& dialogs);

}  // namespace vlx::documents
