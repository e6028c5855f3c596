// Draft checks, line building, update and deletion of journal lines.
#include "accounting/journal_posting.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>

#include <QDateTime>
#include <QString>

#include "accounting/accounting_fields.h"
#include "accounting/accounting_numbers.h"
#include "accounting/posting_helpers.h"
#include "accounting/reference_lists.h"
#include "core/form_text.h"
#include "core/numbers.h"
#include "core/text.h"

namespace vlx::accounting::journal {
namespace {

constexpr std::string_view DEFAULT_CURRENCY = "RSD";
// The five date forms as users read them, for the refusal.
constexpr std::string_view DATE_FORMS_SHOWN = "YYYY-MM-DD, DD.MM.YYYY, YYYY/MM/DD, DD-MM-YYYY, YYYY.MM.DD";

core::Failure refusal(std::string key) { return core::Failure{std::move(key), Json::object(), {}}; }
std::string two_decimals(double x) { return core::format_two_decimals(x); }

bool above_zero(double x) { return x > 0.0; }
// Exactly zero, -0.0 included, with no tolerance: 0.001 counts as a filled side.
bool is_zero(double x) { return std::fpclassify(x) == FP_ZERO; }

std::string text_field(const Json& line, std::string_view field) {
    if (!line.is_object()) return {};
    const auto it = line.find(field);
    if (it == line.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : core::to_stored_text(*it);
}

// The refusal of an account without class, report type or sub-class; the
// draft names the account on a line of its own.
std::optional<core::Failure> incomplete_account(const posting::AccountData& data, const std::string& konto,
                                                bool name_account) {
    // The missing ones are named by their column headings, worded where the
    // refusal is shown.
    std::vector<Json> names;
    const auto name = [&names](std::string_view field, std::string_view heading) {
        names.push_back(core::keyed_field(field, heading));
    };
    // Only these three are required; an empty medjunarodni_naziv or standard does not stop a
    // posting. All the missing ones are gathered before refusing, so that one message names them
    // together.
    if (data.klasa.empty()) name(line::klasa, "Class");
    if (data.tip_izvestaja.empty()) name(line::tip_izvestaja, "Report Type");
    if (data.podklasa.empty()) name(line::podklasa, "Subclass");
    if (names.empty()) return std::nullopt;
    const Json missing = core::keyed_list(std::move(names), ", ");
    if (name_account)
        return core::fail("konto_u_nalogu_bez_parametara",
                          "Account must have all required parameters: {nedostaje}\nKonto: {konto}\nPlease update the "
                          "account in Chart of Accounts",
                          Json{{"nedostaje", missing}, {"konto", konto}});
    return core::fail("konto_bez_parametara",
                      "Account must have all required parameters: {nedostaje}\nPlease update the account in Chart "
                      "of Accounts",
                      Json{{"nedostaje", missing}});
}

// Only two positive amounts are refused as both sides, and only two exact zeros as neither. A
// negative amount passes this check, so -50 against 0 is accepted.
std::optional<core::Failure> one_side(double duguje, double potrazuje) {
    if (above_zero(duguje) && above_zero(potrazuje))
        return refusal("duguje_i_potrazuje_ne_mogu_biti_istovremeno_veci_od_0");
    if (is_zero(duguje) && is_zero(potrazuje)) return refusal("bar_jedno_od_duguje_ili_potrazuje_mora_biti_vece_od_0");
    return std::nullopt;
}

int current_year(const core::Context& ctx) { return ctx.now().date().year(); }

// The line keeps its own copy of these five values, as the chart gave them when the line was
// posted or last updated. build_line and azuriraj_knjizenje both write them through here, so a
// field added here reaches new and edited lines alike.
void put_account_data(Json& out, const posting::AccountData& data) {
    out[std::string(line::klasa)] = data.klasa;
    out[std::string(line::podklasa)] = data.podklasa;
    out[std::string(line::tip_izvestaja)] = data.tip_izvestaja;
    out[std::string(line::medjunarodni_naziv)] = data.medjunarodni_naziv;
    out[std::string(line::standard)] = data.standard;
}

struct LineValues {
    std::string datum, broj_dokumenta, opis, cost_center, konto, subjekt;
    double duguje = 0.0, potrazuje = 0.0;
    std::string valuta;
    std::optional<double> kurs;  // draft lines only
};

Json build_line(const std::string& id, const LineValues& v, const posting::AccountData& data,
                const PostingContext& context) {
    // One reading of the clock serves both datum_knjizenja and mapping_version, so the two cannot
    // fall on different days when a line is built around midnight.
    const QDateTime now = context.ctx.now();
    Json out = Json::object();
    out[std::string(line::transaction_id)] = id;
    out[std::string(line::datum)] = v.datum;
    out[std::string(line::broj_dokumenta)] = v.broj_dokumenta;
    out[std::string(line::opis)] = v.opis;
    out[std::string(line::cost_center)] = v.cost_center;
    out[std::string(line::konto)] = v.konto;
    out[std::string(line::subjekt)] = v.subjekt;
    out[std::string(line::duguje)] = v.duguje;
    out[std::string(line::potrazuje)] = v.potrazuje;
    out[std::string(line::valuta)] = v.valuta.empty() ? std::string(DEFAULT_CURRENCY) : v.valuta;
    if (v.kurs) out[std::string(line::kurs)] = *v.kurs;
    out[std::string(line::period)] = period_from_date(context.settings, v.datum, current_year(context.ctx));
    out["datum_knjizenja"] = core::to_std_string(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    put_account_data(out, data);
    out["auto_populated"] = true;
    out["manual_override"] = false;
    out["mapping_version"] = core::to_std_string(now.toString(QStringLiteral("yyyyMMdd")));
    // Only knjizi_draft_entries fills kurs, so its presence also marks the line as part of a
    // batch; a line posted alone gets neither field.
    if (v.kurs) out["batch_entry"] = true;
    return out;
}

// Whole seconds only, so several ids can share this text; the number that free_transaction_id
// appends tells them apart.
std::string time_text(const PostingContext& context) {
    return core::to_std_string(context.ctx.now().toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

}  // namespace

// An empty field is 0.0 and not an error, which lets the user fill in one side only. Text that is
// no number gives "neispravan_format_iznosa"; knjizi_single_entry and azuriraj_knjizenje compare
// with that key to word their own refusal, so it must change in all three places together.
core::Result<double> read_form_amount(std::string_view text, std::string_view label_key, std::string_view fallback) {
    const auto in = core::read_typed_number(text, core::FieldLabel{label_key, fallback}, core::NumberMarks::point_exponent);
    if (!in) return in.error();
    if (in->is_empty()) return 0.0;
    if (in->is_number()) return in->value;
    return refusal("neispravan_format_iznosa");
}

// Gives back the typed text, trimmed but not converted to a common form, so a stored date can be
// in any of the accepted forms and its readers have to parse it. The impossible date is tested
// first so that it gets its own refusal instead of the one about forms.
core::Result<std::string> read_form_date(std::string_view text) {
    std::string date = core::trim_ascii(text);
    if (date.empty()) return refusal("molimo_unesite_datum");
    if (auto refused = core::impossible_date(date, core::FieldLabel{"datum", "Date"})) return *refused;
    if (!parse_journal_date(date))
        return core::Failure{"datum_u_jednom_od_oblika", Json{{"datum", date}, {"oblici", DATE_FORMS_SHOWN}},
                             "The date {datum} must be in one of the forms {oblici}"};
    return date;
}

namespace {

// What every entry form carries: one side filled, both amounts read, the date
// in one of its forms; refused in that order.
struct AmountsAndDate {
    double duguje = 0.0;
    double potrazuje = 0.0;
    std::string datum;
};

// The entry form's typed texts as they are stored.
core::Result<EntryForm> typed_form(EntryForm form) {
    // The pointers lead into this function's own copy, so the caller's form stays as typed when a
    // text is refused. The amounts and kurs are not in the list; they are read as numbers later.
    if (auto refused = core::clean_lines({{&form.datum, "datum", "Date"},
                                          {&form.broj_dokumenta, "broj_dokumenta", "Document No."},
                                          {&form.opis, "opis", "Description"},
                                          {&form.cost_center, "cost_center", "Cost center"},
                                          {&form.konto, "konto", "Account"},
                                          {&form.subjekt, "subjekt", "Subject"},
                                          {&form.valuta, "value_date", "Currency"}}))
        return *refused;
    return form;
}

core::Result<AmountsAndDate> read_amounts_and_date(const EntryForm& form) {
    // Empty amounts read as 0.0, so without this test two empty fields would be refused by
    // one_side as two zeros instead of asking the user to enter an amount.
    if (core::trim_ascii(form.duguje).empty() && core::trim_ascii(form.potrazuje).empty())
        return refusal("molimo_unesite_duguje_ili_potrazuje");
    const auto duguje = read_form_amount(form.duguje, "duguje", "Debit");
    if (!duguje) return duguje.error();
    const auto potrazuje = read_form_amount(form.potrazuje, "potrazuje", "Credit");
    if (!potrazuje) return potrazuje.error();
    if (auto refused = one_side(*duguje, *potrazuje)) return *refused;
    auto datum = read_form_date(form.datum);
    if (!datum) return datum.error();
    return AmountsAndDate{*duguje, *potrazuje, std::move(*datum)};
}

}  // namespace

// Checks one line by itself. Whether the draft balances and whether the chart holds complete data
// for the account is left to knjizi_draft_entries, since a single line with one side filled cannot
// balance.
core::Result<DraftLine> add_draft_entry(const EntryForm& typed) {
    const auto cleaned = typed_form(typed);
    if (!cleaned) return cleaned.error();
    const EntryForm& form = *cleaned;
    // read_amounts_and_date would also refuse an empty date, but only after the amounts; asking
    // here makes the missing date and account the first things the user hears of.
    if (core::trim_ascii(form.datum).empty()) return refusal("molimo_unesite_datum");
    if (core::trim_ascii(form.konto).empty()) return refusal("molimo_unesite_konto");
    const auto read = read_amounts_and_date(form);
    if (!read) return read.error();
    double kurs = 1.0;
    if (!core::trim_ascii(form.kurs).empty()) {
        const auto rate = decimal_text(form.kurs);
        if (!rate)
            return core::fail("kurs_reda_se_ne_cita", "Error adding row to draft: {kurs}", Json{{"kurs", form.kurs}});
        kurs = *rate;
    }
    DraftLine out;
    out.datum = read->datum;
    // Kept untrimmed, unlike the texts below; knjizi_draft_entries trims the number it uses.
    out.broj_dokumenta = form.broj_dokumenta;
    out.opis = core::trim_ascii(form.opis);
    out.cost_center = core::trim_ascii(form.cost_center);
    out.konto = core::trim_ascii(form.konto);
    out.subjekt = core::trim_ascii(form.subjekt);
    out.duguje = read->duguje;
    out.potrazuje = read->potrazuje;
    out.valuta = core::trim_ascii(form.valuta);
    out.kurs = kurs;
    return out;
}

PostingContext posting_context(const Json& chart, const Json& settings, const core::Context& ctx) {
    // The number is drawn only when a posting calls document_number, not when the context is made.
    // The lambda holds ctx by reference, so ctx must outlive the returned context.
    return PostingContext{chart, settings, ctx, [&ctx] { return posting::generate_document_number(ctx); }};
}

// Finds an id held neither by the journal nor by `adding`, the lines of the same posting that are
// not in the journal yet. When `holds_line` is given, it answers for the journal instead of the
// map.
std::string free_transaction_id(const Json& journal, const std::string& time, const Json& adding,
                                const std::function<bool(const std::string&)>& holds_line) {
    const auto holds = [](const Json& map, const std::string& id) { return map.is_object() && map.contains(id); };
    const auto in_journal = [&](const std::string& id) { return holds_line ? holds_line(id) : holds(journal, id); };
    // The count is only a starting point, as deletions can leave higher numbers in use: with _0
    // and _2 left of three lines from the same second, the search starts at 2, finds it held and
    // takes 3.
    std::size_t n = (journal.is_object() ? journal.size() : 0) + (adding.is_object() ? adding.size() : 0);
    for (;; ++n) {
        std::string id = "TXN_" + time + "_" + std::to_string(n);
        if (!in_journal(id) && !holds(adding, id)) return id;
    }
}

// A journal that is not an object is replaced by an empty one before the lines go in.
void add_posted(Json& journal, Posted posted) {
    if (!journal.is_object()) journal = Json::object();
    core::add_entries(journal, std::move(posted.lines));
}

// Fills in a document number only for an entry whose texts, date, account and amounts pass, so
// that no number is drawn for a form that would be refused on those. A form that fails comes back
// without a number, and one that already has a number keeps it. The account's data in the chart is
// not checked here.
EntryForm numbered_entry(EntryForm form, const std::function<std::string()>& document_number) {
    auto cleaned = typed_form(form);
    if (!cleaned) return form;
    form = std::move(*cleaned);
    if (!core::trim_ascii(form.broj_dokumenta).empty()) return form;
    if (core::trim_ascii(form.datum).empty() || core::trim_ascii(form.konto).empty()) return form;
    if (!read_amounts_and_date(form)) return form;
    form.broj_dokumenta = document_number();
    return form;
}

// `form` is both input and output: it receives the cleaned texts and, when it had none, the
// document number. The journal is only read, to find a free id; the caller adds the returned line
// with add_posted.
core::Result<Posted> knjizi_single_entry(const Json& journal, EntryForm& form, const PostingContext& context) {
    auto cleaned = typed_form(form);
    if (!cleaned) return cleaned.error();
    form = std::move(*cleaned);
    const std::string konto = core::trim_ascii(form.konto);
    if (core::trim_ascii(form.datum).empty() || konto.empty()) return refusal("molimo_popunite_datum_i_konto");
    const auto read = read_amounts_and_date(form);
    if (!read) {
        // Posted alone, an amount that does not read is a failed posting.
        if (read.error().key != "neispravan_format_iznosa") return read.error();
        // The debit is read again to find which amount failed: if it reads, the credit is to
        // blame. With "100" and "abc" the message names "abc".
        const std::string& amount = read_form_amount(form.duguje, "duguje", "Debit") ? form.potrazuje : form.duguje;
        return core::fail("iznos_knjizenja_se_ne_cita",
                          "Error during posting: Invalid amount format (use a decimal point): {iznos}",
                          Json{{"iznos", core::trim_ascii(amount)}});
    }
    // Written into the caller's form, so if the account is refused below, a second attempt with
    // the same form finds the number there and does not draw another.
    if (core::trim_ascii(form.broj_dokumenta).empty()) form.broj_dokumenta = context.document_number();
    const auto data = posting::get_account_data_from_chart(context.chart, konto);
    if (auto refused = incomplete_account(data, konto, false)) return *refused;

    // The values are matched by position with the members of LineValues; most are strings, so
    // reordering that struct would swap fields without a compile error. The typed kurs is not used
    // for an entry posted alone.
    LineValues v{read->datum,           core::trim_ascii(form.broj_dokumenta), core::trim_ascii(form.opis),   core::trim_ascii(form.cost_center),
                 konto,                 core::trim_ascii(form.subjekt),        read->duguje,         read->potrazuje,
                 core::trim_ascii(form.valuta),  std::nullopt};
    Posted out{Json::object(), {}, v.broj_dokumenta};
    const std::string id = free_transaction_id(journal, time_text(context), Json::object(), context.holds_line);
    out.lines[id] = build_line(id, v, data, context);
    out.ids.push_back(id);
    return out;
}

core::Result<Posted> knjizi_draft_entries(const Json& journal, const std::vector<DraftLine>& draft,
                                          const PostingContext& context) {
    double debits = 0.0, credits = 0.0;
    for (const auto& l : draft) debits += l.duguje, credits += l.potrazuje;
    // Sums of doubles seldom meet exactly: 0.1 + 0.2 against 0.3 leaves a difference of about
    // 5.6e-17. Hence the comparison with a tolerance instead of a test for equality.
    const double difference = std::fabs(debits - credits);
    if (difference > BALANCE_TOLERANCE)
        return core::fail("nalog_nije_uravnotezen",
                          "The debit total must equal the credit total\nDuguje: {duguje}\nPotražuje: "
                          "{potrazuje}\nRazlika: {razlika}",
                          Json{{"duguje", two_decimals(debits)},
                               {"potrazuje", two_decimals(credits)},
                               {"razlika", two_decimals(difference)}});
    // The first line's number becomes the number of the whole document; numbers typed on the later
    // lines are not used.
    std::string broj = draft.empty() ? std::string() : core::trim_ascii(draft.front().broj_dokumenta);
    std::vector<posting::AccountData> data;
    data.reserve(draft.size());
    // Every account is checked before a number is drawn or a line is built, so a refusal here uses
    // up no document number and the draft is posted whole or not at all. data[i] belongs to
    // draft[i], which the building loop relies on.
    for (const auto& l : draft) {
        data.push_back(posting::get_account_data_from_chart(context.chart, l.konto));
        if (auto refused = incomplete_account(data.back(), l.konto, true)) return *refused;
    }
    if (broj.empty()) broj = context.document_number();
    Posted out{Json::object(), {}, broj};
    // Read once, so all lines of the document share the same time in their ids even if the clock
    // moves on during the loop.
    const std::string time = time_text(context);
    for (std::size_t i = 0; i < draft.size(); ++i) {
        const auto& l = draft[i];
        LineValues v{l.datum, broj, l.opis, l.cost_center, l.konto, l.subjekt, l.duguje, l.potrazuje, l.valuta, l.kurs};
        // The lines built so far are passed along because the journal does not hold them yet. With
        // 10 lines in the journal, a draft of three starts its searches at 10, 11 and 12.
        const std::string id = free_transaction_id(journal, time, out.lines, context.holds_line);
        out.lines[id] = build_line(id, v, data[i], context);
        out.ids.push_back(id);
    }
    return out;
}

// The reverse of posting: a stored line as the texts of the edit form. Absent amounts, valuta and
// kurs get default texts because azuriraj_knjizenje refuses a form in which any of them is empty.
EntryForm form_of_line(const Json& l) {
    auto number_text = [&](std::string_view field, std::string_view absent) {
        if (!l.is_object() || !l.contains(field) || l.at(field).is_null()) return std::string(absent);
        const Json& v = l.at(field);
        return v.is_number() ? core::format_float(v.get<double>()) : text_field(l, field);
    };
    EntryForm f;
    f.datum = text_field(l, line::datum);
    f.broj_dokumenta = text_field(l, line::broj_dokumenta);
    f.opis = text_field(l, line::opis);
    f.cost_center = text_field(l, line::cost_center);
    f.konto = text_field(l, line::konto);
    f.subjekt = text_field(l, line::subjekt);
    f.duguje = number_text(line::duguje, "0.0");
    f.potrazuje = number_text(line::potrazuje, "0.0");
    f.valuta = text_field(l, line::valuta);
    if (f.valuta.empty()) f.valuta = std::string(DEFAULT_CURRENCY);
    // A line posted alone has no kurs and shows 1.0 here; once the form is saved through
    // azuriraj_knjizenje, that value is stored on the line.
    f.kurs = number_text(line::kurs, "1.0");
    return f;
}

core::Result<Json> azuriraj_knjizenje(const Json& journal, std::string_view transaction_id, const EntryForm& typed,
                                      const PostingContext& context, std::optional<std::size_t> place) {
    // The account is not in this list: it has its own refusal further down, after the line has
    // been found. An empty subjekt or cost_center is accepted.
    for (const auto* field : {&typed.datum, &typed.broj_dokumenta, &typed.opis, &typed.duguje, &typed.potrazuje,
                              &typed.valuta, &typed.kurs})
        if (field->empty()) return refusal("molimo_popunite_sva_obavezna_polja");
    const auto cleaned = typed_form(typed);
    if (!cleaned) return cleaned.error();
    const EntryForm& form = *cleaned;
    const auto kurs = decimal_text(form.kurs);
    const auto duguje = read_form_amount(form.duguje, "duguje", "Debit");
    const auto potrazuje = read_form_amount(form.potrazuje, "potrazuje", "Credit");
    // A refusal with any other key goes to the user as it is. Only the plain format error is
    // merged with an unreadable kurs into the single refusal below.
    for (const auto* amount : {&duguje, &potrazuje})
        if (!*amount && amount->error().key != "neispravan_format_iznosa") return amount->error();
    if (!kurs || !duguje || !potrazuje) return refusal("neispravan_format_broja");
    const auto datum = read_form_date(form.datum);
    if (!datum) return datum.error();
    const Json* held = nullptr;
    // With a `place` the line is taken by position and its id compared. If the journal has changed
    // and another line stands there, or the place is past the end, the update is refused; there is
    // no search by id to fall back on. Without a `place` the line is looked up by id.
    if (journal.is_object() && place && *place < journal.size()) {
        const auto& [key, value] = core::member_at(journal, *place);
        if (key == transaction_id) held = &value;
    } else if (journal.is_object() && !place) {
        const auto it = journal.find(transaction_id);
        if (it != journal.end()) held = &*it;
    }
    if (!held) return refusal("knjizenje_vise_ne_postoji");
    const std::string konto = core::trim_ascii(form.konto);
    if (konto.empty()) return refusal("molimo_unesite_konto");
    const auto data = posting::get_account_data_from_chart(context.chart, konto);
    if (auto refused = incomplete_account(data, konto, false)) return *refused;

    // Starting from a copy keeps what the form does not carry, such as the transaction id,
    // datum_knjizenja and batch_entry. The journal itself is not changed; the caller has to store
    // the returned line under its id.
    Json l = *held;
    l[std::string(line::datum)] = *datum;
    l[std::string(line::broj_dokumenta)] = form.broj_dokumenta;
    l[std::string(line::opis)] = form.opis;
    l[std::string(line::valuta)] = form.valuta;
    l[std::string(line::duguje)] = *duguje;
    l[std::string(line::potrazuje)] = *potrazuje;
    l[std::string(line::kurs)] = *kurs;
    l[std::string(line::konto)] = konto;
    l[std::string(line::subjekt)] = core::trim_ascii(form.subjekt);
    l[std::string(line::cost_center)] = core::trim_ascii(form.cost_center);
    // Worked out again from the new date, as otherwise a line moved to another date would stay in
    // its former period.
    l[std::string(line::period)] = period_from_date(context.settings, *datum, current_year(context.ctx));
    put_account_data(l, data);
    l["datum_izmene"] = core::to_std_string(context.ctx.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    return l;
}

// Works on a copy and leaves the given journal as it was. An id that is not there gives an
// unchanged copy, and a journal that is not an object gives an empty one.
Json obrisi_knjizenje(const Json& journal, std::string_view transaction_id) {
    Json out = journal.is_object() ? journal : Json::object();
    out.erase(std::string(transaction_id));
    return out;
}

std::vector<std::string> journal_subject_names(const Json& subjects) {
    // The set drops repeated names and puts them in byte order, so capitals come before small
    // letters. Subjects may be objects with a "name" or plain strings; empty names are left out.
    std::set<std::string> names;
    if (subjects.is_object() || subjects.is_array())
        for (const auto& entry : subjects) {
            if (entry.is_object()) {
                const std::string name = text_field(entry, "name");
                if (!name.empty()) names.insert(name);
            } else if (entry.is_string() && !entry.get<std::string>().empty()) {
                names.insert(entry.get<std::string>());
            }
        }
    return {names.begin(), names.end()};
}

// The cells stand in a fixed column order, which the table showing them must share. An amount that
// does not read fails the whole row instead of appearing as 0. The last cell is debit less credit,
// taken from the numbers before formatting: 0 and 250 give -250.
core::Result<std::vector<std::string>> journal_row(const std::string& transaction_id, const Json& l) {
    const auto duguje = amount_as_number(l, line::duguje);
    if (!duguje) return duguje.error();
    const auto potrazuje = amount_as_number(l, line::potrazuje);
    if (!potrazuje) return potrazuje.error();
    return std::vector<std::string>{transaction_id,
                                    text_field(l, line::datum),
                                    text_field(l, line::broj_dokumenta),
                                    text_field(l, line::opis),
                                    text_field(l, line::cost_center),
                                    text_field(l, line::konto),
                                    text_field(l, line::subjekt),
                                    format_amount(*duguje),
                                    format_amount(*potrazuje),
                                    text_field(l, line::klasa),
                                    text_field(l, line::podklasa),
                                    text_field(l, line::tip_izvestaja),
                                    text_field(l, line::medjunarodni_naziv),
                                    text_field(l, line::standard),
                                    format_amount(*duguje - *potrazuje)};
}

std::vector<std::array<std::string, 6>> draft_rows(const std::vector<DraftLine>& draft) {
    std::vector<std::array<std::string, 6>> rows;
    rows.reserve(draft.size());
    for (std::size_t i = 0; i < draft.size(); ++i) {
        const auto& l = draft[i];
        // The first cell counts from 1, so the row shown as 3 is draft[2].
        rows.push_back({std::to_string(i + 1), l.konto, l.subjekt, l.opis, two_decimals(l.duguje),
                        two_decimals(l.potrazuje)});
    }
    return rows;
}

}  // namespace vlx::accounting::journal
