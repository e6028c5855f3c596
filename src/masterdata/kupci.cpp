/*
 * Turns a customer list and a form into a change, a log entry and a message, leaving the list
 * itself as it was. The functions that take the held sets only pick out the customer list and pass
 * it to customer_added, customer_edited and customer_deleted, which work on a plain value. An add
 * or an edit first cleans the form through typed_form, then builds the record through
 * customer_record; a delete needs neither. Nothing changes until the caller stores the result.
 */
#include "masterdata/kupci.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/form_text.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "masterdata/masterdata_fields.h"
#include "masterdata/record_helpers.h"

namespace vlx::masterdata {
namespace {

constexpr std::size_t CUSTOMER_CODE_WIDTH = 6;
constexpr auto KUPCI = core::DataSetId::kupci;
const Json EMPTY_LIST = Json::array();

// A stored customer code as a whole number: an integer, a float, or
// text of an optional sign and digits with blanks around.
std::optional<long long> whole_number(const Json& value) {
    if (value.is_number_integer()) return value.get<long long>();
    if (value.is_number_float()) {
        // Read as a whole number the way int() reads a float: truncated.
        const double d = std::trunc(value.get<double>());
        // NaN and infinity stop here. The bound of 9e18 lies just under the largest long long,
        // about 9.22e18, so the cast below cannot overflow.
        if (!std::isfinite(d) || std::fabs(d) > 9e18) return std::nullopt;
        return static_cast<long long>(d);
    }
    if (!value.is_string()) return std::nullopt;
    std::string text = core::trim_ascii(value.get_ref<const std::string&>());
    // from_chars takes a leading minus but no plus, so the plus is dropped first: "+12" reads as
    // 12.
    if (!text.empty() && text.front() == '+') text.erase(0, 1);
    long long n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The number must use up the whole text: "12a" stops at the letter and gives nothing.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return n;
}

// Pads with zeros to six characters, the sign counted among them: 8 gives "000008" and -42 gives
// "-00042". A longer number keeps all its digits.
std::string padded(long long n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    if (digits.size() + (n < 0 ? 1 : 0) < CUSTOMER_CODE_WIDTH)
        digits.insert(0, CUSTOMER_CODE_WIDTH - digits.size() - (n < 0 ? 1 : 0), '0');
    return n < 0 ? "-" + digits : digits;
}

bool named(const Json& record, std::string_view naziv) {
    return record.is_object() && core::text_of(record, fields::NAZIV) == naziv;
}

// Trims each field itself, so an edit may pass its form untrimmed. The code and the date come from
// the caller: new for an add, carried over for an edit.
Json customer_record(std::string_view sifra, const CustomerForm& f, std::string_view datum) {
    Json record{{fields::SIFRA_KUPCA, sifra}};
    for (const RecordField& field : CUSTOMER_FIELDS) record[std::string(field.key)] = core::trim_ascii(f[field.key]);
    record[std::string(fields::DATUM_DODAVANJA)] = datum;
    return record;
}

Json log_details(const CustomerForm& f) {
    Json details = Json::object();
    for (const RecordField& field : CUSTOMER_FIELDS) details[std::string(field.log_name())] = f[field.key];
    details[std::string(fields::TAB)] = fields::TAB_KUPCI;
    return details;
}

core::Failure not_found() { return core::Failure{"kupac_nije_pronadjen", Json::object(), "Customer not found"}; }

}  // namespace

std::string sifra_kupca(const Json& kupci) {
    // Starting at 0 gives "000001" for an empty list and for one with only negative codes. Gaps
    // are not refilled: codes 2 and 7 give "000008".
    long long largest = 0;
    if (kupci.is_array()) {
        for (const auto& record : kupci) {
            if (!record.is_object()) continue;
            const Json* code = core::first_present(record, {fields::SIFRA_KUPCA});
            if (!code) continue;  // counts as 0
            if (const auto n = whole_number(*code)) largest = std::max(largest, *n);
        }
    }
    return padded(largest + 1);
}

namespace {

// The form's fields as they are stored, or why not.
core::Result<CustomerForm> typed_form(CustomerForm form) {
    // The form is taken by value, so whatever clean_typed does to it stays in this copy.
    if (auto refused = clean_typed(CUSTOMER_FIELDS, form)) return *refused;
    return form;
}

}  // namespace

core::Result<CustomerOutcome> customer_added(const Json& kupci, const CustomerForm& typed, std::string_view datum) {
    auto cleaned = typed_form(typed);
    if (!cleaned) return cleaned.error();
    CustomerForm trimmed;
    // Trimming comes before both name tests, so a name of blanks counts as empty and " Ana "
    // collides with a stored "Ana".
    for (const RecordField& field : CUSTOMER_FIELDS) trimmed.set(field.key, core::trim_ascii((*cleaned)[field.key]));
    const std::string& naziv = trimmed[fields::NAZIV];
    if (naziv.empty())
        return core::Failure{"unesite_naziv_kupca", Json::object(), "Please enter customer name!"};
    const Json& list = kupci.is_array() ? kupci : EMPTY_LIST;
    if (std::any_of(list.begin(), list.end(), [&](const Json& r) { return named(r, naziv); }))
        return core::Failure{"kupac_vec_postoji", Json::object(), "Customer already exists!"};

    CustomerOutcome added;
    Json record = customer_record(sifra_kupca(list), trimmed, datum);
    // An append needs a list to grow. When the held value is no array, the set becomes a list of
    // just this customer, whose code is then "000001".
    if (kupci.is_array()) {
        added.change.append(KUPCI, Json::array({std::move(record)}));
    } else {
        added.change.set(KUPCI, Json::array({std::move(record)}));
    }
    added.change.log(LogEntry{"Dodavanje", "Dodat kupac: " + naziv, log_details(trimmed)});
    added.shown.message = core::lookup_text("kupac", "Customer") + " '" + naziv + "' " +
                          core::lookup_text("je_uspešno_dodat", "has been successfully added!") + "!";
    return added;
}

core::Result<Json> pronadji_kupca(const Json& kupci, std::string_view naziv) {
    if (kupci.is_array())
        for (const auto& record : kupci)
            if (named(record, naziv)) return record;
    return not_found();
}

core::Result<CustomerOutcome> customer_edited(const Json& kupci, const CustomerEdit& edit) {
    auto cleaned = typed_form(edit.form);
    if (!cleaned) return cleaned.error();
    const CustomerForm& form = *cleaned;
    if (!kupci.is_array()) return not_found();
    const auto it =
            std::find_if(kupci.begin(), kupci.end(), [&](const Json& r) { return named(r, edit.stari_naziv); });
    if (it == kupci.end()) return not_found();

    CustomerOutcome edited;
    // The place counts from the start of the list searched here, so the change fits only that
    // list.
    const auto place = static_cast<std::size_t>(it - kupci.begin());
    // The code and the date go back as text, so a code held as a number becomes a string on the
    // first edit.
    edited.change.replace(KUPCI, place,
                          customer_record(core::text_of(*it, fields::SIFRA_KUPCA), form,
                                          core::text_of(*it, fields::DATUM_DODAVANJA)));
    // The log and the message carry the fields as typed.
    edited.change.log(LogEntry{"Izmena", "Izmenjen kupac: " + form[fields::NAZIV], log_details(form)});
    edited.shown.message = core::lookup_text("kupac", "Customer") + " '" + form[fields::NAZIV] + "' " +
                           core::lookup_text("je_uspešno_izmenjen", "has been successfully modified") + "!";
    return edited;
}

CustomerOutcome customer_deleted(const Json& kupci, std::string_view naziv) {
    // The kept records replace the whole set, so customers sharing the name all go, and a value
    // that is no array becomes an empty list.
    Json kept = Json::array();
    if (kupci.is_array())
        for (const auto& record : kupci)
            if (record.is_object() && !named(record, naziv)) kept.push_back(record);
    const std::string name(naziv);
    CustomerOutcome deleted;
    deleted.change.set(KUPCI, std::move(kept))
            .log(LogEntry{"Brisanje", "Obrisan kupac: " + name,
                          Json{{fields::NAZIV_KUPCA, name}, {fields::TAB, fields::TAB_KUPCI}}});
    deleted.shown.message = detail::format_text(
            "kupac_obrisan", "Customer '{naziv_kupca}' has been successfully deleted!", Json{{"naziv_kupca", name}});
    return deleted;
}

CustomerForm customer_form(const Json& record) {
    CustomerForm form;
    for (const RecordField& field : CUSTOMER_FIELDS) form.set(field.key, core::text_of(record, field.key));
    return form;
}

core::Result<CustomerOutcome> dodaj_kupca(const CustomerForm& form, const core::Held& held, const core::Context& ctx) {
    return customer_added(held.get(KUPCI), form, detail::day_of(ctx));
}

// The context goes unused because an edit keeps the stored date and needs no current day.
core::Result<CustomerOutcome> izmeni_kupca(const CustomerEdit& edit, const core::Held& held, const core::Context&) {
    return customer_edited(held.get(KUPCI), edit);
}

core::Result<CustomerOutcome> obrisi_kupca(const CustomerDeletion& deletion, const core::Held& held,
                                           const core::Context&) {
    return customer_deleted(held.get(KUPCI), deletion.naziv);
}

}  // namespace vlx::masterdata
