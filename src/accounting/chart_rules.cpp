/*
 * Applies the rules of the chart of accounts to Json values handed in by the caller; nothing here
 * loads or saves. Adding and editing clean the typed form, check the required fields, then test
 * whether the number exists, and give back a changed copy of the chart or a refusal. Class names
 * are standardised before they are stored or compared, so different spellings of a class can meet.
 * The search breaks its query into lower-case tokens and keeps the accounts that satisfy them all.
 */
#include "accounting/chart_rules.h"

#include <algorithm>
#include <set>

#include <QString>
#include <QRegularExpression>
#include <QStringList>

#include "core/form_text.h"
#include "core/text.h"

namespace vlx::accounting {

namespace {

using core::text_of;

QString qs(std::string_view text) { return core::to_qstring(text); }

bool contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

// The set has already removed duplicates and ordered the names by character code, so copying it
// out is enough.
std::vector<std::string> sorted_distinct(std::set<std::string> names) { return {names.begin(), names.end()}; }

core::Failure missing_fields() {
    return {"molimo_popunite_broj_konta_naziv_klasu_i_tip_izvestaja", Json::object(),
            "Please fill in account number, name, class and report type"};
}

}  // namespace

// Goes through QString so that letters outside ASCII change case too, such as "š" to "Š".
std::string upper_trimmed(std::string_view text) { return qs(text).trimmed().toUpper().toStdString(); }

std::optional<std::string> form_report_type(std::string_view klasa) {
    const std::string_view type = report_type_for_class(standardize_class_name(klasa));
    if (type.empty()) return std::nullopt;
    return std::string(type);
}

std::vector<std::string> form_class_choices(const Json& settings) {
    std::vector<std::string> out;
    for (const auto& c : class_list_of(settings)) out.push_back(upper_trimmed(c));
    return out;
}

// Only a boolean false switches a record off; a null, a number or the text "false" leaves it
// active. A value that is no object also counts as active, which is why the callers test is_object
// themselves.
bool subclass_active(const Json& record) {
    if (!record.is_object() || !record.contains(subclass::active)) return true;
    const Json& a = record.at(subclass::active);
    return !(a.is_boolean() && !a.get<bool>());
}

// The two sources are never mixed: one named active sub-class record for the class is enough to
// keep the chart's own sub-classes out of the list.
std::vector<std::string> subclass_choices(std::string_view klasa, const Json& subclasses, const Json& chart) {
    const std::string wanted = standardize_class_name(klasa);
    std::set<std::string> names;
    if (subclasses.is_object()) {
        for (const auto& [key, record] : subclasses.items()) {
            if (!record.is_object() || !subclass_active(record)) continue;
            if (standardize_class_name(text_of(record, subclass::class_)) != wanted) continue;
            const std::string name = text_of(record, subclass::name);
            if (!name.empty()) names.insert(name);
        }
    }
    if (!names.empty()) return sorted_distinct(std::move(names));
    if (chart.is_object()) {
        for (const auto& [key, account] : chart.items()) {
            const std::string k = text_of(account, konto::KLASA);
            const std::string p = text_of(account, konto::PODKLASA);
            // An account without a sub-class would otherwise add a blank choice.
            if (k.empty() || p.empty()) continue;
            if (standardize_class_name(k) == wanted) names.insert(p);
        }
    }
    return sorted_distinct(std::move(names));
}

std::vector<std::string> all_subclass_names(const Json& subclasses) {
    std::set<std::string> names;
    if (subclasses.is_object()) {
        for (const auto& [key, record] : subclasses.items()) {
            if (!record.is_object() || !subclass_active(record)) continue;
            const std::string name = text_of(record, subclass::name);
            if (!name.empty()) names.insert(name);
        }
    }
    return sorted_distinct(std::move(names));
}

namespace {

// The form's typed texts as they are stored.
core::Result<AccountForm> typed_form(AccountForm form) {
    // The form came in by value, so cleaning through these pointers changes the copy and not the
    // caller's form. Only the three typed texts are cleaned; the other fields pass through as
    // given.
    if (auto refused = core::clean_lines({{&form.broj, "broj_konta", "Account Number"},
                                          {&form.naziv, "naziv_konta", "Account Name"},
                                          {&form.medjunarodni_naziv, "medjunarodni_naziv", "International Name"}}))
        return *refused;
    return form;
}

}  // namespace

// The trimmed number is both the key and the stored number, so " 1000 " is filed under "1000". A
// number or name of nothing but spaces is refused as missing.
core::Result<Json> add_account(const Json& chart, const AccountForm& typed, const std::string& now) {
    const auto cleaned = typed_form(typed);
    if (!cleaned) return cleaned.error();
    const AccountForm& form = *cleaned;
    const std::string broj = core::trim_unicode(form.broj);
    const std::string naziv = core::trim_unicode(form.naziv);
    if (broj.empty() || naziv.empty() || form.klasa.empty() || form.tip_izvestaja.empty()) return missing_fields();
    Json out = chart.is_object() ? chart : Json::object();
    // Without this test the assignment below would silently replace the existing account.
    if (out.contains(broj))
        return core::Failure{"konto_vec_postoji", Json{{"broj_konta", broj}}, "Account already exists"};
    // The class is stored standardised, while the report type is stored as the form gives it and
    // is not derived from the class.
    out[broj] = Json{{konto::BROJ, broj},
                     {konto::NAZIV, naziv},
                     {konto::KLASA, standardize_class_name(form.klasa)},
                     {konto::TIP_IZVESTAJA, form.tip_izvestaja},
                     {konto::PODKLASA, form.podklasa},
                     {konto::MEDJUNARODNI_NAZIV, core::trim_unicode(form.medjunarodni_naziv)},
                     {konto::STANDARD, form.standard},
                     {konto::STATUS, form.status},
                     {konto::DATUM_KREIRANJA, now}};
    return out;
}

// The number selects the account and cannot itself be changed here: a different number either
// picks another account or is refused as unknown.
core::Result<Json> edit_account(const Json& chart, const AccountForm& typed, const std::string& now) {
    const auto cleaned = typed_form(typed);
    if (!cleaned) return cleaned.error();
    const AccountForm& form = *cleaned;
    const std::string broj = core::trim_unicode(form.broj);
    const std::string naziv = core::trim_unicode(form.naziv);
    if (broj.empty() || naziv.empty() || form.klasa.empty() || form.tip_izvestaja.empty()) return missing_fields();
    // The order matters, because at() throws for a key that is not there.
    if (!chart.is_object() || !chart.contains(broj) || !chart.at(broj).is_object())
        return core::Failure{"konto_ne_postoji", Json{{"broj_konta", broj}}, "Account does not exist"};
    Json out = chart;
    // This refers into the copy, so the caller's chart stays as it was. Only the keys assigned
    // below change.
    Json& account = out[broj];
    account[konto::NAZIV] = naziv;
    account[konto::KLASA] = standardize_class_name(form.klasa);
    account[konto::TIP_IZVESTAJA] = form.tip_izvestaja;
    account[konto::PODKLASA] = form.podklasa;
    account[konto::STATUS] = form.status;
    account[konto::DATUM_IZMENE] = now;
    return out;
}

// The international name and standard stay empty in the form. Saving it through edit_account does
// not lose them, since that method does not write those two fields.
AccountForm form_from_account(const Json& account) {
    AccountForm form;
    form.broj = text_of(account, konto::BROJ);
    form.naziv = text_of(account, konto::NAZIV);
    form.klasa = text_of(account, konto::KLASA);
    form.tip_izvestaja = text_of(account, konto::TIP_IZVESTAJA);
    form.podklasa = text_of(account, konto::PODKLASA);
    form.status = text_of(account, konto::STATUS, DEFAULT_STATUS);
    return form;
}

// Each comparison adds 1 or 0. The whole number must match, so "100" does not count a line on
// "1000".
std::size_t journal_lines_on(const Json& journal, std::string_view broj) {
    std::size_t n = 0;
    if (!journal.is_object()) return n;
    for (const auto& [key, line] : journal.items()) n += text_of(line, "konto") == broj;
    return n;
}

// Uses the same comparison as journal_lines_on, so that count is the number of lines dropped here.
// The remaining lines keep their keys and order.
Json without_journal_lines_on(const Json& journal, std::string_view broj) {
    Json out = Json::object();
    if (!journal.is_object()) return out;
    for (const auto& [key, line] : journal.items())
        if (text_of(line, "konto") != broj) out[key] = line;
    return out;
}

// The map key stands in when the record holds no number of its own.
OverviewRow overview_row(const std::string& key, const Json& account) {
    return {text_of(account, konto::BROJ, key),
            text_of(account, konto::NAZIV),
            text_of(account, konto::KLASA),
            text_of(account, konto::TIP_IZVESTAJA),
            text_of(account, konto::PODKLASA),
            text_of(account, konto::MEDJUNARODNI_NAZIV),
            text_of(account, konto::STANDARD, DEFAULT_STANDARD),
            text_of(account, konto::STATUS, DEFAULT_STATUS),
            text_of(account, konto::DATUM_KREIRANJA)};
}

namespace {

// The field a "name:value" token looks in; nothing for an unknown name.
std::optional<std::string_view> search_field(const std::string& name) {
    // The name must arrive in lower case, as tokens_of delivers it; "Class" would not be
    // recognised.
    if (name == "broj" || name == "account" || name == "konto") return konto::BROJ;
    if (name == "naziv" || name == "name") return konto::NAZIV;
    if (name == "klasa" || name == "class") return konto::KLASA;
    if (name == "tip_izvestaja" || name == "report" || name == "report_type") return konto::TIP_IZVESTAJA;
    if (name == "podklasa" || name == "subclass") return konto::PODKLASA;
    if (name == "status") return konto::STATUS;
    if (name == "standard") return konto::STANDARD;
    return std::nullopt;
}

// Without a field the value is looked for in the account's joined text.
struct Token {
    std::optional<std::string_view> field;
    std::string value;  // lower case
};

// Splits at the first colon only, so "name:a:b" looks for "a:b" in the name. An unknown name is
// dropped and its value searched everywhere: "foo:10" acts like "10". A space after the colon
// makes two tokens: "class: aktiva" gives an empty value, which matches everything, and a free
// "aktiva".
std::vector<Token> tokens_of(std::string_view query) {
    std::vector<Token> out;
    const QStringList parts = qs(query).trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const std::string token = part.toStdString();
        const auto colon = token.find(':');
        if (colon == std::string::npos) {
            out.push_back({std::nullopt, core::lower_unicode(token)});
            continue;
        }
        const std::string name = core::lower_unicode(core::trim_unicode(token.substr(0, colon)));
        out.push_back({search_field(name), core::lower_unicode(core::trim_unicode(token.substr(colon + 1)))});
    }
    return out;
}

}  // namespace

// A blank query yields no tokens, and all_of over none is true, so every account is shown.
std::vector<std::string> search_chart(const Json& chart, std::string_view query) {
    std::vector<std::string> out;
    if (!chart.is_object()) return out;
    const std::vector<Token> tokens = tokens_of(query);
    for (const auto& [key, account] : chart.items()) {
        // The fields are joined with spaces and a token contains none, so a match cannot run from
        // one field into the next. The international name is not part of this text.
        std::string text = key;
        for (auto f : {konto::NAZIV, konto::KLASA, konto::TIP_IZVESTAJA, konto::PODKLASA, konto::STATUS,
                       konto::STANDARD})
            text += " " + text_of(account, f);
        text = core::lower_unicode(text);
        const bool shown = std::all_of(tokens.begin(), tokens.end(), [&](const Token& t) {
            if (t.value.empty()) return true;
            if (!t.field) return contains(text, t.value);
            return contains(core::lower_unicode(text_of(account, *t.field)), t.value);
        });
        if (shown) out.push_back(key);
    }
    return out;
}

}  // namespace vlx::accounting
