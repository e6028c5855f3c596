// Matching journal lines against a search query.
#include "accounting/journal_search.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include <QString>

#include "accounting/accounting_fields.h"
#include "accounting/accounting_numbers.h"
#include "core/text.h"

namespace vlx::accounting::search {
namespace {

// Missing, null and empty fields all give an empty text, so the terms cannot tell them apart.
// Numbers stored as floats and booleans are first turned into text, so the text and number terms
// read every field the same way.
std::string text_of(const Json& entry, std::string_view field) {
    if (!entry.is_object()) return {};
    const auto it = entry.find(field);
    if (it == entry.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_float()) return core::format_float(it->get<double>());
    if (it->is_boolean()) return it->get<bool>() ? "True" : "False";
    return core::to_stored_text(*it);
}

// How a term's value is tested: text anywhere in the field, prefix at its start, number and date
// by operator or range.
enum class Kind { text, number, date, prefix };
// saldo and amount have no field of their own: number_term works them out from debit and credit,
// so their source stays empty.
enum class Value { field, saldo, amount };

struct Field {
    std::string_view name;
    Kind kind;
    std::string_view source;
    Value value = Value::field;
};

// Names must be in lower case, since term_matches lowers the query's name before the lookup.
// Several names may share one source.
constexpr std::array<Field, 30> FIELDS = {{
    {"date", Kind::date, line::datum},
    {"datum", Kind::date, line::datum},
    {"period", Kind::prefix, line::datum},
    {"doc", Kind::text, line::broj_dokumenta},
    {"broj_dokumenta", Kind::text, line::broj_dokumenta},
    {"opis", Kind::text, line::opis},
    {"account", Kind::text, line::konto},
    {"konto", Kind::text, line::konto},
    {"cc", Kind::text, line::cost_center},
    {"cost_center", Kind::text, line::cost_center},
    {"subject", Kind::text, line::subjekt},
    {"subjekt", Kind::text, line::subjekt},
    {"status", Kind::text, line::status},
    {"debit", Kind::number, line::duguje},
    {"duguje", Kind::number, line::duguje},
    {"credit", Kind::number, line::potrazuje},
    {"potrazuje", Kind::number, line::potrazuje},
    {"saldo", Kind::number, {}, Value::saldo},
    {"amount", Kind::number, {}, Value::amount},
    {"klasa", Kind::text, line::klasa},
    {"class", Kind::text, line::klasa},
    {"podklasa", Kind::text, line::podklasa},
    {"subclass", Kind::text, line::podklasa},
    {"tip_izvestaja", Kind::text, line::tip_izvestaja},
    {"report", Kind::text, line::tip_izvestaja},
    {"report_type", Kind::text, line::tip_izvestaja},
    {"medjunarodni_naziv", Kind::text, line::medjunarodni_naziv},
    {"international", Kind::text, line::medjunarodni_naziv},
    {"int", Kind::text, line::medjunarodni_naziv},
    {"standard", Kind::text, line::standard},
}};

const Field* field_named(std::string_view name) {
    // A term such as ":1200" has an empty name; it is treated like an unknown one.
    if (name.empty()) return nullptr;
    for (const auto& f : FIELDS)
        if (f.name == name) return &f;
    return nullptr;
}

// Debit, credit and status are not among these, so the free word 1200 finds an account or a
// document number but not an amount of 1200.
constexpr std::array<std::string_view, 13> FREE_WORD_FIELDS = {
    line::datum,    line::broj_dokumenta, line::opis,     line::cost_center,        line::konto,
    line::subjekt,  line::klasa,          line::podklasa, line::tip_izvestaja,      line::medjunarodni_naziv,
    line::standard, line::valuta,         line::kurs};

// The blank between fields keeps a match inside one field, since a term holds no blanks itself.
// The text is lowered here once, so term_matches lowers only the term.
std::string free_word_text(const Json& entry, std::string_view txid) {
    std::string out(txid);
    for (const auto f : FREE_WORD_FIELDS) out += " " + text_of(entry, f);
    return core::lower_unicode(out);
}

enum class Op { eq, ne, gt, ge, lt, le };

// The operator the value begins with, and the operand after it.
std::pair<Op, std::string_view> split_operator(std::string_view value) {
    // The two-character operators must come first: with ">" ahead of ">=", the value ">=100" would
    // leave "=100", which is no number.
    static constexpr std::array<std::pair<std::string_view, Op>, 7> OPS = {
        {{">=", Op::ge}, {"<=", Op::le}, {"!=", Op::ne}, {">", Op::gt}, {"<", Op::lt}, {"==", Op::eq}, {"=", Op::eq}}};
    for (const auto& [text, op] : OPS)
        if (value.substr(0, text.size()) == text) return {op, value.substr(text.size())};
    return {Op::eq, value};
}

// `equal` decides only eq and ne, so numbers can bring a tolerance; the four order operators
// compare the values directly.
template <class T, class Eq>
bool compare(Op op, const T& a, const T& b, Eq equal) {
    switch (op) {
        case Op::eq: return equal(a, b);
        case Op::ne: return !equal(a, b);
        case Op::gt: return a > b;
        case Op::ge: return a >= b;
        case Op::lt: return a < b;
        case Op::le: return a <= b;
    }
    return false;
}

// Unreadable text counts as 0 here, while number_term lets a term on the field itself fail for it.
double amount_or_zero(const Json& entry, std::string_view field) {
    const std::string t = text_of(entry, field);
    if (t.empty()) return 0.0;
    return _parse_number(t).value_or(0.0);
}

// An empty field counts as 0, so "debit:0" also finds lines without a debit.
bool number_term(const Field& f, std::string_view value, const Json& entry) {
    double line_value = 0.0;
    if (f.value == Value::field) {
        const std::string t = text_of(entry, f.source);
        if (t.empty()) {
            line_value = 0.0;
        } else if (const auto n = _parse_number(t)) {
            line_value = *n;
        } else {
            return false;
        }
    } else {
        const double debit = amount_or_zero(entry, line::duguje);
        const double credit = amount_or_zero(entry, line::potrazuje);
        const bool debit_zero = std::fpclassify(debit) == FP_ZERO;
        // amount is the debit, or the credit when the debit is zero: debit 0 and credit 250 give
        // amount 250 and saldo -250.
        line_value = f.value == Value::saldo ? debit - credit : (debit_zero ? credit : debit);
    }
    // Ranges are looked for before operators. Both ends are included, and a bound that does not
    // read leaves its side open: "100.." takes 100 and everything above.
    if (const auto dots = value.find(".."); dots != std::string_view::npos) {
        const auto low = _parse_number(value.substr(0, dots));
        const auto high = _parse_number(value.substr(dots + 2));
        return (!low || line_value >= *low) && (!high || line_value <= *high);
    }
    const auto [op, operand] = split_operator(value);
    const auto number = _parse_number(operand);
    if (!number) return false;
    // Sums of decimals are rarely exact in a double: 0.3 - 0.1 is slightly under 0.2, and the
    // tolerance still lets "saldo:0.2" match it.
    return compare(op, line_value, *number, [](double a, double b) { return std::fabs(a - b) < 1e-9; });
}

// A line whose date does not read matches no date term, not even one with "!=". A month stands for
// its first day, so "date:>=2025-03" starts at 1 March and "date:2025-03" asks for that day alone.
bool date_term(std::string_view value, const Json& entry) {
    const auto date = _parse_date(core::trim_ascii(text_of(entry, line::datum)));
    if (!date) return false;
    if (const auto dots = value.find(".."); dots != std::string_view::npos) {
        const auto from = _parse_date(value.substr(0, dots));
        const auto to = _parse_date(value.substr(dots + 2));
        return (!from || *date >= *from) && (!to || *date <= *to);
    }
    const auto [op, operand] = split_operator(value);
    const auto day = _parse_date(operand);
    if (!day) return false;
    return compare(op, *date, *day, [](const QDate& a, const QDate& b) { return a == b; });
}

// Only the first colon splits the term; later ones belong to the value. An empty value matches
// every line for a text or prefix field, since an empty text is found anywhere.
bool term_matches(std::string_view term, const Json& entry, std::string_view txid, const std::string& free_text) {
    const auto colon = term.find(':');
    if (colon == std::string_view::npos) return free_text.find(core::lower_unicode(term)) != std::string::npos;
    const std::string name = core::lower_unicode(term.substr(0, colon));
    const std::string_view value = term.substr(colon + 1);
    const Field* f = field_named(name);
    if (!f) {
        // With an unknown name the name is dropped and the value is sought in the id and the whole
        // stored line, field names included.
        const std::string whole = core::lower_unicode(std::string(txid) + core::to_stored_text(entry));
        return whole.find(core::lower_unicode(value)) != std::string::npos;
    }
    switch (f->kind) {
        case Kind::text: return core::lower_unicode(text_of(entry, f->source)).find(core::lower_unicode(value)) != std::string::npos;
        // The value is compared as typed, without reading it as a date: "period:2025-03" takes a
        // line dated "2025-03-14".
        case Kind::prefix: return core::trim_ascii(text_of(entry, f->source)).rfind(value, 0) == 0;
        case Kind::number: return number_term(*f, value, entry);
        case Kind::date: return date_term(value, entry);
    }
    return false;
}

// The terms are views into `query`, which must outlive them. Blanks split everywhere, as there is
// no quoting. The casts to unsigned char matter because isspace is undefined for the negative
// values that UTF-8 bytes can have.
std::vector<std::string_view> terms_of(std::string_view query) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < query.size()) {
        while (i < query.size() && std::isspace(static_cast<unsigned char>(query[i]))) ++i;
        const std::size_t start = i;
        while (i < query.size() && !std::isspace(static_cast<unsigned char>(query[i]))) ++i;
        if (i > start) out.push_back(query.substr(start, i - start));
    }
    return out;
}

}  // namespace

std::optional<double> _parse_number(std::string_view raw) {
    // Works on a copy in which every comma is a point, so "1,234" becomes 1.234 and not a
    // thousand.
    std::string t(raw);
    for (auto& c : t)
        if (c == ',') c = '.';
    return decimal_text(t);
}

std::optional<QDate> _parse_date(std::string_view raw) {
    const std::string t = core::trim_ascii(raw);
    if (t.empty()) return std::nullopt;
    if (auto date = parse_journal_date(t)) return date;
    // A year and month: its first day, in the first form only.
    const std::string month = t + "-01";
    // "2025-03" becomes "2025-03-01"; requiring the first dash at index 4 keeps out texts that do
    // not start with a four-character year.
    if (auto date = parse_journal_date(month); date && month.find('-') == 4) return date;
    return std::nullopt;
}

// An empty query matches every line. The free text is built once per line and shared by its terms;
// the first term that fails ends the test.
bool _matches(std::string_view query, const Json& entry, std::string_view txid) {
    const auto terms = terms_of(query);
    if (terms.empty()) return true;
    const std::string free_text = free_word_text(entry, txid);
    for (const auto term : terms)
        if (!term_matches(term, entry, txid, free_text)) return false;
    return true;
}

std::vector<std::string> search_knjizenje(const Json& journal, std::string_view query) {
    std::vector<std::string> out;
    if (!journal.is_object()) return out;
    const std::string q = core::trim_ascii(query);
    for (const auto& [id, entry] : journal.items())
        if (_matches(q, entry, id)) out.push_back(id);
    return out;
}

}  // namespace vlx::accounting::search
