// Income and expense records and what they do to bank accounts: the record
// built from a form, the postings on addition, status change, edit and
// deletion, the overview of totals, the list rows, choices, VAT, search,
// export cells and the product-code legend. Plain functions over data.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/change.h"
#include "core/json.h"
#include "core/progress.h"
#include "core/result.h"

namespace vlx::finance {

enum class Vrsta { prihod, rashod };

std::string_view tip_of(Vrsta vrsta);               // "PRIHOD" / "RASHOD"
std::string_view settled_status(std::string_view tip);    // "Collected" / "Paid"
std::string_view unsettled_status(std::string_view tip);  // "Not Collected" / "Not Paid"
bool is_settled(const Json& record);
// The record's signed movement into its account: + total for a collected
// income, - total for a paid expense; nothing when unsettled or without an
// account.
std::optional<double> movement_of(const Json& record);

// What an entry form holds, each field as typed; a field left out of a
// form's initialiser is empty.
struct FinanceForm {
    std::string opis = {}, sifra_proizvoda = {}, subjekt = {}, datum = {};
    std::string osnovica = {}, pdv_procenat = {}, pdv_iznos = {}, ukupan_iznos = {};
    std::string bankovni_racun = {}, valuta = {}, status = {}, kategorija = {};
};

using CodeSource = std::function<core::Result<std::string>()>;

// The new record from the form, with the given id; an empty code is drawn
// from `new_code` (the record carries it). Refused when the description or
// net amount is empty, or an amount is no plain decimal number with a point
// (`molimo_unesite_ispravne_brojcani_vrednosti` {polje, vrednost}: the
// form's label of the first such field and what it holds), reads two ways
// (`broj_dvosmislen`) or is too large to store (`broj_prevelik`); a text
// with a control character (`kontrolni_znak`) and a date that names no day
// (`datum_ne_postoji`).
core::Result<Json> build_record(Vrsta vrsta, const FinanceForm& form, const std::string& id,
                                const CodeSource& new_code);

// The record with an edit window's fields written in (numbers as typed,
// empty as 0, nothing recomputed); refused as build_record refuses.
core::Result<Json> apply_edit(const Json& record, Vrsta vrsta, const FinanceForm& form);
// The form an edit window opens with.
FinanceForm edit_form_of(const Json& record, Vrsta vrsta);

// The currency a record is paid in: its `valuta`, else `valuta_placanja`
// (a multi-item expense), trimmed; empty when it names none.
std::string payment_currency(const Json& record);

// Amounts are never converted, so a record paid in one currency cannot go to
// an account kept in another: refused with `valuta_razlicita_od_racuna`
// {valuta, broj, valuta_racuna} when the record's payment currency is set and
// differs, in any letter case, from the currency of the account it names
// ("RSD" for an account that has none stored). Nothing when the record names
// no account or currency, the account is not among `accounts`, or the
// account's currency was left empty.
std::optional<core::Failure> currency_mismatch(const Json& accounts, const Json& record);

// What a posting did to the accounts it was given: each account it moved
// money on, by its place among them, given its new balance and the
// transactions that say so. Neither the list nor an account is copied, so a
// posting costs the same whatever its accounts hold.
struct Posting {
    std::vector<core::EntryAmend> amended;
    bool moved = false;

    // `accounts` with the moved ones amended in their places.
    Json applied_to(Json accounts) const;
};

// Posting of a newly added settled record (income in; expense out, checked
// by the negative-balance rule). Each posting below is refused when it
// leaves a balance too large to store (`broj_prevelik`).
core::Result<Posting> post_on_addition(const Json& accounts, const Json& record, const std::string& datum);

// Posting of a status change from `old_status` to `new_status`; any other
// combination moves nothing and is accepted. A change that settles a record
// paid in another currency than its account's is refused
// (currency_mismatch); one that unsettles it takes back what was posted.
core::Result<Posting> post_status_change(const Json& accounts, const Json& record, std::string_view old_status,
                                         std::string_view new_status, const std::string& datum);

// Reversal of a settled record that is deleted: no rule applies, and an
// account that is gone is passed over.
Posting reverse_on_deletion(const Json& accounts, const Json& record, const std::string& datum);

// Posting of an edit: the accounts end as if the old record had been
// deleted and the new one added. Only a changed movement moves money: the
// old one is cancelled and the new one posted; an account that may not go
// negative must not end below zero where the edit took money from it.
core::Result<Posting> post_edit(const Json& accounts, const Json& old_record, const Json& new_record,
                                const std::string& datum);

// The text of a refusal of this area, composed as the pages show it.
std::string poruka(const core::Failure& failure);

// Overview of totals.
struct Pregled {
    double ukupni_prihodi = 0, naplaceni_prihodi = 0, ne_naplaceni_prihodi = 0;
    double ukupni_rashodi = 0, placeni_rashodi = 0, ne_placeni_rashodi = 0;
    double pdv_na_prihodima = 0, pdv_na_rashodima = 0, pdv_za_placanje = 0;
    double profit = 0;
};
Pregled finansijski_pregled(const Json& records);
// The overview as the console shows it, one line per element.
std::vector<std::string> pregled_lines(const Pregled& p);

// The ten cells of a list row.
inline constexpr std::size_t BROJ_KOLONA = 10;
using Row = std::array<std::string, BROJ_KOLONA>;
Row finance_row(const Json& record);
std::string subjekt_of(const Json& record);

// Whether the record matches a trimmed, lower-cased search text.
bool matches_search(const Json& record, const std::string& needle);
// Trimmed and lower-cased, Serbian letters included.
std::string search_needle(std::string_view text);

// Choices of the forms: customer names (non-empty, first occurrence) and
// account references (both parts present, first occurrence).
std::vector<std::string> customer_choices(const Json& kupci);
std::vector<std::string> account_choices(const Json& accounts);

// The form's automatic VAT, read as the save reads the amounts (point
// decimals only; empty counts as 0). Refused as the save would refuse the
// base or rate, and when the VAT or total would be too large to store: the
// fields are never filled from what the save refuses.
struct Vat {
    std::string pdv, ukupno;
};
core::Result<Vat> auto_vat(std::string_view osnovica, std::string_view procenat);

// A whole number in decimal digits that a number cell gives back as the
// same text: "0", or up to 15 digits without a leading zero, optionally
// after a minus. The export writes it as a number, every other cell ("0012",
// an account number of 18 digits) as its text.
bool is_whole_number_text(std::string_view text);
inline constexpr std::array<std::string_view, BROJ_KOLONA> EXPORT_HEADER = {
        "ID", "Šifra proizvoda", "Tip", "Opis", "Subjekt", "Datum", "Osnovica", "PDV", "Ukupan iznos", "Status"};
// The export's file: the chosen path with ".xlsx" added when its file name
// has no extension; a dot in a folder's name does not count.
std::string export_file_path(std::string_view chosen);
// Writes the rows to a workbook; the failure's text when it cannot.
// `progress` hears the rows written every few hundred; a false answer stops
// the export with no file written (refused with "izvoz_otkazan").
core::Status write_export(const std::string& path, const std::vector<Row>& rows, const core::Progress& progress = {});

// The product-code legend window's text.
std::string legend_text(const Json& cenovnik, const Json& gotovi_proizvodi);

// A number as the edit windows show it: the shortest form that reads back
// (20 stays "20", 1200.0 shows "1200.0"); empty when absent.
std::string number_text(const Json& record, std::string_view key);

}  // namespace vlx::finance
