/*
 * Connects a delivery note to the shared document dialog and turns its answer into a NoteForm. The
 * names offered for a line are gathered from the finished goods and the price list, and each line
 * the user enters goes through dialog_line before it becomes a JSON line of the note. A cancelled
 * dialog gives an empty optional, which the caller must test before it commits anything.
 */
#include "documents/otpremnice_dialog.h"

#include "documents/document_lines.h"
#include "documents/documents_fields.h"
#include "documents/ui/document_edit_dialog.h"
#include "masterdata/product_types.h"

namespace vlx::documents {

namespace df = documents::fields;

std::vector<std::string> edit_product_choices(const Json& gotovi_proizvodi, const Json& cenovnik) {
    std::vector<std::string> out;
    for (const Json& rec : gotovi_proizvodi) {
        const std::string naziv = core::text_of(rec, df::NAZIV);
        // Records without a name are left out, so they put no blank entry among the choices. Names
        // are not compared with each other: one held in both sets is offered twice.
        if (rec.is_object() && !naziv.empty()) out.push_back(naziv);
    }
    for (const Json& item : cenovnik) {
        if (item.is_object() && masterdata::is_document_dialog_product(item))
            out.push_back(core::text_of(item, df::NAZIV));
    }
    return out;
}

std::optional<NoteForm> edit_note_dialog(QWidget* parent, const Json& note, const Json& gotovi_proizvodi,
                                         const Json& cenovnik, vlx::ui::Dialogs& dialogs) {
    EditDialogOptions options;
    // The keys are matched to the dialog's texts by position, so their order must stay as it is.
    options.texts = {"edit_delivery_note", "broj_otpremnice", "kupac", "datum", "stavke_otpremnice", "proizvod",
                     "kolicina", "cena", "dodaj_stavku", "obrisi_stavku", "sacuvaj", "odustani"};
    // A price of 0 is accepted on a note.
    options.make_line = [&](const std::string& proizvod, const std::string& kolicina,
                            const std::string& cena) -> core::Result<Json> {
        const auto line = dialog_line(proizvod, kolicina, cena, gotovi_proizvodi,
                                      {"popunite_sva_polja_za_stavku", "Please fill all fields for item", true});
        if (!line.ok()) return line.error();
        // The name is stored as chosen; code, quantity, unit and price are those dialog_line
        // worked out.
        return Json{{df::PROIZVOD, proizvod}, {df::SIFRA_PROIZVODA, line->sifra}, {df::KOLICINA, line->kolicina},
                    {df::JEDINICA, line->jedinica}, {df::CENA, line->cena}};
    };
    auto edited = edit_document_dialog(parent, note, read_stavke(note), edit_product_choices(gotovi_proizvodi, cenovnik),
                                       options, dialogs);
    if (!edited) return std::nullopt;
    return NoteForm{.kupac = std::move(edited->kupac),
                    .datum = std::move(edited->datum),
                    .broj = std::move(edited->broj),
                    .stavke = std::move(edited->stavke)};
}

}  // namespace vlx::documents
