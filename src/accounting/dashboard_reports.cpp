/*
 * Computes the quick journal reports and the statement reports as lists of text lines, and writes
 * such a list to .xlsx or PDF. The quick reports gather the journal's object lines, sum them per
 * account and return either a report or a notice to show instead; an amount that can't be read
 * ends the whole report with an error notice. Revenue and expense analyses share one routine
 * steered by a constant table, and go by account classes first, by account numbers only when no
 * line qualifies. The statement reports fetch a period from the accounting core and lay out its
 * figures. Both exports drop blank lines first.
 */
#include "accounting/dashboard_reports.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <unordered_map>

#include "accounting/accounting_numbers.h"
#include "core/numbers.h"
#include "core/pdf_report.h"
#include "core/xlsx_writer.h"
#include "core/form_text.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "i18n/jezici.h"

namespace vlx::accounting {

namespace {

using core::to_qstring;
using core::to_std_string;
using i18n::format_valuta;
using i18n::get_prevod;

// Goes through QString so that letters beyond ASCII change case too: "š" becomes "Š", which a
// bytewise conversion would leave alone.
std::string upper(const std::string& text) { return to_std_string(to_qstring(text).toUpper()); }

std::string fixed(double value, int decimals) { return core::format_fixed(value, decimals); }

ReportNotice notice(std::string title_key, std::string text) { return {std::move(title_key), std::move(text)}; }

// `key` names the translated message; `detail` is appended as it comes, untranslated. The box
// title is the same for each failure.
ReportNotice failure_box(std::string_view key, const std::string& detail) {
    return notice("greska", get_prevod(key) + ": " + detail);
}

// The journal's lines in stored order.
std::vector<const Json*> lines_of(const Json& journal) {
    std::vector<const Json*> out;
    // An array gives its elements, an object its values; anything else gives no lines, which the
    // reports answer with a notice. The pointers lead into `journal`, so it must outlive them
    // unchanged.
    if (!journal.is_object() && !journal.is_array()) return out;
    for (const auto& line : journal) {
        if (line.is_object()) out.push_back(&line);
    }
    return out;
}

// The account number as text: stored text as it is, a number as written.
std::string konto_text(const Json& line) {
    const auto it = line.find("konto");
    if (it == line.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    // The number 6010 gives "6010" and so shares one sum with the stored text "6010".
    return it->dump();
}

// Tells stored text from a number, because the word match in the analyses looks only at accounts
// stored as text.
bool konto_is_text(const Json& line) {
    const auto it = line.find("konto");
    return it != line.end() && it->is_string();
}

// Carries the text of an unreadable amount up to the report being made. It does not derive from
// std::exception, so each report that calls amount() needs a catch of its own for it, beside the
// general one.
struct AmountError {
    std::string text;
};

// Throws instead of returning a status, so a sum can be written as plain arithmetic and one bad
// amount abandons the report rather than leaving a total that silently lacks a line.
double amount(const Json& line, std::string_view field) {
    auto read = amount_as_number(line, field);
    if (!read.ok()) throw AmountError{read.error().text()};
    return read.value();
}

// The class of the line's account now; the class the line copied when it
// was posted only for an account the lookup does not hold, read as the
// statements read it, so a class corrected in the chart counts from the
// correction on and a line off the chart counts as in the statements. A
// line that copied none has no class here (the analyses fall back on the
// accounts' numbers only when no line has one).
std::string class_of_line(const Json& line, const ClassLookup& class_of) {
    const std::string konto = konto_text(line);
    // An account the lookup holds without a class gives an empty string here, and that is the
    // answer: the copied class is consulted only when the lookup returns nothing at all.
    if (!konto.empty() && class_of)
        if (auto klasa = class_of(konto)) return std::move(*klasa);
    return copied_class_group(line);
}

// The class must match exactly, in upper case; the English and the Serbian word count alike.
bool is_revenue(const std::string& klasa) { return klasa == "REVENUE" || klasa == "PRIHODI"; }
bool is_expense(const std::string& klasa) { return klasa == "EXPENSES" || klasa == "RASHODI"; }

// Only `text` is lowered, so `needle` must be lower case already, as the words in the tables below
// are.
bool contains_ci(const std::string& text, std::string_view needle) {
    return core::lower_unicode(text).find(needle) != std::string::npos;
}

// Sums per account in the order accounts first occur.
struct AccountSum {
    std::string konto;
    double debit = 0.0;
    double credit = 0.0;
    std::size_t count = 0;
    // Filled by the analyses alone: the net movement on the account's own side when classes are
    // used, the absolute balance in the fallback. The listing, the sorting and the shares read
    // this field.
    double amount = 0.0;
};

// The vector keeps the order of first occurrence, and the map finds an account's place in it. The
// map holds positions rather than pointers, because the vector moves its elements as it grows.
class AccountSums {
public:
    // Finds the account's sum or appends a zeroed one. The reference holds only until a later call
    // adds another account, so use it before calling again.
    AccountSum& at(const std::string& konto) {
        const auto [it, fresh] = index_.try_emplace(konto, sums_.size());
        if (fresh) sums_.push_back(AccountSum{konto});
        return sums_[it->second];
    }
    // Reordering or erasing here would leave the positions in index_ pointing at other accounts,
    // so callers that sort or erase do it on a copy.
    std::vector<AccountSum>& all() { return sums_; }

private:
    std::vector<AccountSum> sums_;
    std::unordered_map<std::string, std::size_t> index_;  // position in sums_ by account
};

// Totals both sides of each account over all the given lines, for the fallbacks that judge by
// balance. Lines without an account number share one sum under the empty text.
std::vector<AccountSum> account_figures(const std::vector<const Json*>& lines) {
    AccountSums sums;
    for (const Json* line : lines) {
        AccountSum& sum = sums.at(konto_text(*line));
        sum.debit += amount(*line, "duguje");
        sum.credit += amount(*line, "potrazuje");
        ++sum.count;
    }
    return sums.all();
}

// Compares first characters only, so "6010" matches "6". Both views must hold at least one
// character; an empty account number never matches.
bool starts_with_any(const std::string& text, std::string_view first, std::string_view second) {
    return !text.empty() && (text.front() == first.front() || text.front() == second.front());
}

// Holds all that differs between the revenue and the expense analysis: translation keys, classes,
// words to look for, which field counts as positive, and the leading digits and balance sign of
// the fallback. The routine itself has no branch on which side it serves, so a change to one side
// belongs in its table.
struct AnalysisSide {
    std::string_view title_key;
    std::string_view heading_tag, total_tag;
    std::string_view class_a, class_b;
    std::string_view word_a, word_b;
    std::string_view amount_field;  // the account's own side
    std::string_view other_field;
    std::string_view total_key;
    std::string_view fallback_title_key, no_class_key, analysing_key, fallback_total_key, nothing_key;
    std::string_view prefix_a, prefix_b;
    bool credit_balance;  // the fallback takes balances below 0
    std::string_view error_key;
};

// Revenue grows on the credit side: credit less debit is the amount, and the fallback takes
// accounts in 6 or 7 whose debit less credit is below zero. The initialisers are positional, so
// their order must follow the struct's.
constexpr AnalysisSide REVENUE{"analiza_prihoda",
                               "[DATA] ",
                               "[CHART] ",
                               "REVENUE",
                               "PRIHODI",
                               "revenue",
                               "prihod",
                               "potrazuje",
                               "duguje",
                               "ukupno_prihodi",
                               "alternativna_analiza_prihoda",
                               "nema_konta_sa_klasom_prihodi",
                               "analiziram_sve_pozitivne_potrazuje",
                               "ukupno_potrazuje",
                               "nema_prihoda_za_analizu",
                               "6",
                               "7",
                               true,
                               "greska_pri_analizi_prihoda"};
// The mirror of REVENUE: debit less credit is the amount, and the fallback takes accounts in 4 or
// 5 with a balance above zero. The heading and total tags are swapped as well.
constexpr AnalysisSide EXPENSES{"analiza_rashoda",
                                "[CHART] ",
                                "[DATA] ",
                                "EXPENSES",
                                "RASHODI",
                                "expenses",
                                "rashod",
                                "duguje",
                                "potrazuje",
                                "ukupno_rashodi",
                                "alternativna_analiza_rashoda",
                                "nema_konta_sa_klasom_rashodi",
                                "analiziram_sve_pozitivne_duguje",
                                "ukupno_duguje",
                                "nema_rashoda_za_analizu",
                                "4",
                                "5",
                                false,
                                "greska_pri_analizi_rashoda"};

// Adds one line per account, at most `limit`, in the order given. `total` comes from the caller
// and covers the accounts beyond the limit too, so the shares of a cut list can add up to less
// than 100%.
void account_lines(std::vector<std::string>& out, const std::vector<AccountSum>& accounts, std::size_t limit,
                   double total, const std::string& currency_label) {
    const std::string konto_word = get_prevod("konto");
    for (std::size_t i = 0; i < accounts.size() && i < limit; ++i) {
        // An amount of 750 in a total of 1000 prints "(75.0%)". A total of zero or less gives 0.0%
        // on each line, which avoids dividing by zero and shares with a reversed sign.
        const double share = total > 0.0 ? accounts[i].amount / total * 100.0 : 0.0;
        out.push_back(konto_word + " " + accounts[i].konto + ": " + format_amount(accounts[i].amount) + " " +
                      currency_label + " (" + fixed(share, 1) + "%)");
    }
}

// Largest first; equal amounts keep the order in which the accounts first occur in the journal, so
// the same journal gives the same listing.
void by_amount(std::vector<AccountSum>& accounts) {
    std::stable_sort(accounts.begin(), accounts.end(),
                     [](const AccountSum& a, const AccountSum& b) { return a.amount > b.amount; });
}

// Runs in two passes. The first sums the lines whose class or account text marks them as this
// side's; if at least one line qualifies, its report is the result. Otherwise the second pass
// works from whole account balances, picked by leading digit and sign, and lists the ten largest.
// With no journal lines, or nothing found by either pass, a notice is returned instead of an empty
// report.
ReportOutcome analysis(const Json& journal, const ClassLookup& class_of, const std::string& currency_label,
                       const AnalysisSide& side) {
    const std::string title = get_prevod(side.title_key);
    try {
        const auto lines = lines_of(journal);
        if (lines.empty()) {
            return notice("upozorenje", get_prevod("nema_podataka_za_analizu") + " " + core::lower_unicode(title) + "!");
        }
        AccountSums sums;
        for (const Json* line : lines) {
            const std::string klasa = class_of_line(*line, class_of);
            // Either the class matches, or the account is stored as text that contains one of the
            // side's words in whatever case, as "Prihod od usluga" does for revenue.
            const bool qualifies = klasa == side.class_a || klasa == side.class_b ||
                                   (konto_is_text(*line) && (contains_ci(konto_text(*line), side.word_a) ||
                                                             contains_ci(konto_text(*line), side.word_b)));
            if (!qualifies) continue;
            // The other side is taken off, so a correction lowers the amount: for revenue, a
            // credit of 1000 and a later debit of 200 on one account leave 800.
            sums.at(konto_text(*line)).amount += amount(*line, side.amount_field) - amount(*line, side.other_field);
        }
        Report report{title, {}};
        auto& out = report.lines;
        // Tested before zero amounts are dropped: accounts that qualify but cancel out still keep
        // the fallback from running, and the report then shows no account lines and a total of
        // zero.
        if (!sums.all().empty()) {
            auto accounts = sums.all();
            // Removed from the copy only, so the rows leave out accounts that would print as zero.
            std::erase_if(accounts, [](const AccountSum& a) { return shows_as_zero(a.amount); });
            double total = 0.0;
            for (const auto& a : accounts) total += a.amount;
            by_amount(accounts);
            out.push_back(std::string(side.heading_tag) + upper(title));
            out.emplace_back();
            account_lines(out, accounts, accounts.size(), total, currency_label);
            out.emplace_back();
            out.push_back(std::string(side.total_tag) + get_prevod(side.total_key) + ": " + format_amount(total) + " " +
                          currency_label);
            return report;
        }
        std::vector<AccountSum> accounts;
        for (auto& figure : account_figures(lines)) {
            // Debit less credit, whichever side is analysed; the table's sign flag then decides
            // which balances belong to it.
            const double saldo = figure.debit - figure.credit;
            if (!starts_with_any(figure.konto, side.prefix_a, side.prefix_b) || shows_as_zero(saldo)) continue;
            // For revenue, account 6010 with debit 200 and credit 1000 has a balance of -800 and
            // is listed with 800. A balance on the opposite side leaves the account out instead of
            // lowering the total.
            if (side.credit_balance ? saldo < 0.0 : saldo > 0.0) {
                figure.amount = std::fabs(saldo);
                accounts.push_back(figure);
            }
        }
        if (accounts.empty()) return notice("info", get_prevod(side.nothing_key) + "!");
        // Summed over all the accounts found, before the listing is cut to ten, so the total can
        // exceed the sum of the rows shown.
        double total = 0.0;
        for (const auto& a : accounts) total += a.amount;
        by_amount(accounts);
        out.push_back(std::string(side.heading_tag) + get_prevod(side.fallback_title_key));
        out.emplace_back();
        out.push_back(get_prevod(side.no_class_key) + ", " + get_prevod(side.analysing_key) + ":");
        out.emplace_back();
        account_lines(out, accounts, 10, total, currency_label);
        out.emplace_back();
        out.push_back(std::string(side.total_tag) + get_prevod(side.fallback_total_key) + ": " + format_amount(total) +
                      " " + currency_label);
        return report;
    } catch (const AmountError& e) {
        return failure_box(side.error_key, e.text);
    } catch (const std::exception& e) {
        return failure_box(side.error_key, e.what());
    }
}

}  // namespace

// Reads both sets once and returns a lookup over that snapshot; later changes in the store need a
// new lookup. The map sits behind a shared pointer, so copies of the lookup share it and it lives
// as long as the last of them.
ClassLookup chart_class_lookup(AccountingStore& store) {
    // As get_konto_mapping: an account of the mapping keeps its entry there
    // even when the chart holds it too.
    auto classes = std::make_shared<std::unordered_map<std::string, std::string>>();
    // The order decides: try_emplace leaves an existing key alone, so the set read first wins.
    // Swapping the two ids would let the chart override the mapping.
    for (const auto id : {core::DataSetId::accounting_mapping, core::DataSetId::accounting_kontni_okvir}) {
        store.read(id, [&](const Json& set, bool, const std::string&) {
            if (!set.is_object()) return;
            for (auto it = set.begin(); it != set.end(); ++it) {
                const Json& entry = it.value();
                const auto klasa = entry.is_object() ? entry.find("klasa") : entry.end();
                // An entry that is no object, or whose class is absent or null, is stored with an
                // empty class rather than skipped. The account is then known to the lookup, and
                // class_of_line does not turn to the class copied on the line.
                classes->try_emplace(it.key(), klasa == entry.end() || klasa->is_null() ? std::string()
                                                                                         : core::value_text(*klasa));
            }
        });
    }
    // Nothing returned means the account is in neither set; an empty string means it is held
    // without a class. Callers treat the two differently.
    return [classes](std::string_view konto) -> std::optional<std::string> {
        const auto it = classes->find(std::string(konto));
        if (it == classes->end()) return std::nullopt;
        return it->second;
    };
}

// Line breaks go between lines only, so there is none at the end, and a report without lines gives
// an empty string.
std::string Report::text() const {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += '\n';
        out += lines[i];
    }
    return out;
}

// Lines holding only whitespace are left out, as they serve as spacing on screen. The kept lines
// are not trimmed, so their indent is still there for the caller.
std::vector<std::string> export_lines(const Report& report) {
    std::vector<std::string> out;
    for (const auto& line : report.lines) {
        if (!core::trim_ascii(line).empty()) out.push_back(line);
    }
    return out;
}

// Writes one column: a styled heading in row 0, then a line per row. Cancelling returns before
// close(), and an exception from the workbook becomes a failure that names the path and the cause.
core::Status export_report_to_excel(const Report& report, const std::string& path,
                                    const core::Progress& progress) {
    try {
        const auto lines = export_lines(report);
        core::xlsx::Workbook book(path);
        auto sheet = book.add_sheet(core::xlsx::Workbook::sheet_name(report.title));
        core::xlsx::CellStyle head;
        head.bold = true;
        head.h_align = core::xlsx::HAlign::center;
        head.thin_border = true;
        sheet.write_text(0, 0, "Sadržaj", &head);
        int row = 1;
        for (const auto& line : lines) {
            sheet.write_text(row, 0, line);
            // The heading takes row 0, so the row just written equals the number of lines written
            // so far; the increment then moves on to the next row.
            const auto done = static_cast<std::size_t>(row++);
            if (done % core::PROGRESS_ROWS == 0 && !core::report_progress(progress, done, lines.size()))
                return core::export_canceled();  // the workbook goes unwritten
        }
        // Reports the full count even when it is no multiple of the step, and gives a last chance
        // to cancel before the file is written.
        if (!core::report_progress(progress, lines.size(), lines.size())) return core::export_canceled();
        book.close();
        return {};
    } catch (const std::exception& e) {
        return core::fail("izvestaj_nije_zapisan", "The file {file} could not be written: {uzrok}",
                          Json{{"file", path}, {"uzrok", e.what()}});
    }
}

// Writes a Letter page with one-inch margins and one paragraph per kept line. Progress and
// cancelling are left to the final write, whose status is passed on; exceptions become the same
// failure as in the Excel export.
core::Status export_report_to_pdf(const Report& report, const std::string& path,
                                  const core::Progress& progress) {
    namespace rep = core::report;
    try {
        rep::Report pdf(rep::PageSetup{rep::PageSize::letter, rep::inch(1), rep::inch(1), rep::inch(1), rep::inch(1)});
        // Points to millimetres: 6 × 25.4 / 72 is about 2.12 mm, the gap after each paragraph.
        constexpr double SIX_POINTS_MM = 6.0 * 25.4 / 72.0;
        for (const auto& line : export_lines(report)) {
            // simplified() trims the ends and collapses inner runs of whitespace, so the
            // three-space indent of detail lines does not appear in the PDF.
            pdf.paragraph({rep::Span(to_std_string(to_qstring(line).simplified()))}, rep::TextStyle{10.0});
            pdf.space(SIX_POINTS_MM);
        }
        return pdf.write(path, progress);
    } catch (const std::exception& e) {
        return core::fail("izvestaj_nije_zapisan", "The file {file} could not be written: {uzrok}",
                          Json{{"file", path}, {"uzrok", e.what()}});
    }
}

// Totals the journal as a whole and per account in a single pass, then ranks the accounts by how
// many lines they have, not by money. Classes play no part, so no lookup is needed.
ReportOutcome quick_izvestaj_knjizenja(const Json& journal) {
    try {
        const auto lines = lines_of(journal);
        if (lines.empty()) return notice("upozorenje", get_prevod("nema_podataka_za_izvestaj_knjizenja"));
        double debit = 0.0;
        double credit = 0.0;
        AccountSums sums;
        for (const Json* line : lines) {
            std::string konto = konto_text(*line);
            // Lines without an account number are gathered under this name, so they can appear in
            // the ranking and the counts still add up to the number of lines.
            if (konto.empty()) konto = "Nepoznato";
            const double d = amount(*line, "duguje");
            const double c = amount(*line, "potrazuje");
            debit += d;
            credit += c;
            AccountSum& sum = sums.at(konto);
            sum.debit += d;
            sum.credit += c;
            ++sum.count;
        }
        auto accounts = sums.all();
        // Accounts with equally many lines keep the order of their first occurrence, which also
        // settles who takes the tenth place.
        std::stable_sort(accounts.begin(), accounts.end(),
                         [](const AccountSum& a, const AccountSum& b) { return a.count > b.count; });
        Report report{"Izveštaj knjiženja", {}};
        auto& out = report.lines;
        out.emplace_back("[DATA] IZVEŠTAJ KNJIŽENJA");
        out.emplace_back();
        out.push_back("[CHART] Ukupno transakcija: " + std::to_string(lines.size()));
        out.push_back("[MONEY] Ukupno duguje: " + format_valuta(debit));
        out.push_back("[MONEY] Ukupno potražuje: " + format_valuta(credit));
        // Debit less credit over the whole journal: zero when the postings balance, negative when
        // credits prevail.
        out.push_back("⚖️ Saldo: " + format_valuta(debit - credit));
        out.emplace_back();
        out.emplace_back("[LIST] TOP 10 KONTA PO BROJU TRANSAKCIJA:");
        for (std::size_t i = 0; i < accounts.size() && i < 10; ++i) {
            const auto& a = accounts[i];
            out.push_back(std::to_string(i + 1) + ". " + a.konto + ": " + std::to_string(a.count) + " transakcija");
            out.push_back("   Duguje: " + format_amount(a.debit) + " | Potražuje: " + format_amount(a.credit));
            out.emplace_back();
        }
        return report;
    } catch (const AmountError& e) {
        return failure_box("greska_pri_izvestaju_knjizenja", e.text);
    } catch (const std::exception& e) {
        return failure_box("greska_pri_izvestaju_knjizenja", e.what());
    }
}

ReportOutcome quick_analiza_prihoda(const Json& journal, const ClassLookup& class_of,
                                    const std::string& currency_label) {
    return analysis(journal, class_of, currency_label, REVENUE);
}

ReportOutcome quick_analiza_rashoda(const Json& journal, const ClassLookup& class_of,
                                    const std::string& currency_label) {
    return analysis(journal, class_of, currency_label, EXPENSES);
}

// Works out revenue and expenses by class and falls back on account numbers only when no line has
// a class of either kind. Unlike the single analyses, it does not search the account text for
// words, so a journal can take the fallback here and not there.
ReportOutcome quick_profitabilnost(const Json& journal, const ClassLookup& class_of) {
    try {
        const auto lines = lines_of(journal);
        if (lines.empty()) return notice("upozorenje", get_prevod("nema_podataka_za_analizu_profitabilnosti"));
        double revenue = 0.0;
        double expenses = 0.0;
        // Set by the first line of either kind, even one with zero amounts; from then on lines
        // without such a class are left out of the figures.
        bool classed = false;
        for (const Json* line : lines) {
            const std::string klasa = class_of_line(*line, class_of);
            if (!is_revenue(klasa) && !is_expense(klasa)) continue;
            classed = true;
            // Debit less credit. A revenue line with credit 1000 gives -1000, and subtracting that
            // raises revenue by 1000; an expense line with debit 300 adds 300. Reversals lower
            // their side in the same way.
            const double movement = amount(*line, "duguje") - amount(*line, "potrazuje");
            if (is_revenue(klasa))
                revenue -= movement;
            else
                expenses += movement;
        }
        Report report{get_prevod("analiza_profitabilnosti"), {}};
        auto& out = report.lines;
        if (!classed) {
            // Judges each account by its whole balance rather than line by line. Only a credit
            // balance in 6 or 7 and a debit balance in 4 or 5 count; an opposite balance is
            // ignored, not deducted.
            for (const auto& figure : account_figures(lines)) {
                const double saldo = figure.debit - figure.credit;
                if (starts_with_any(figure.konto, "6", "7") && saldo < 0.0) {
                    revenue += std::fabs(saldo);
                } else if (starts_with_any(figure.konto, "4", "5") && saldo > 0.0) {
                    expenses += saldo;
                }
            }
            out.push_back("[MONEY] " + get_prevod("alternativna_analiza_profitabilnosti"));
            out.emplace_back();
            out.push_back(get_prevod("nema_konta_sa_klasama_prihodi_rashodi") + ", " +
                          get_prevod("analiziram_alternativno") + ":");
            out.push_back("• " + get_prevod("prihodi_pozitivne_potrazuje") + " (saldo konta 6xxx, 7xxx)");
            out.push_back("• " + get_prevod("rashodi_pozitivne_duguje") + " (saldo konta 4xxx, 5xxx)");
            out.emplace_back();
        } else {
            out.emplace_back("[MONEY] ANALIZA PROFITABILNOSTI");
            out.emplace_back();
        }
        const double profit = revenue - expenses;
        // Revenue 1000 and expenses 750 give a profit of 250 and a margin of 25%. Without revenue
        // above zero the margin is set to 0, since the ratio would have no meaning.
        const double margin = revenue > 0.0 ? profit / revenue * 100.0 : 0.0;
        out.push_back("[CHART] Total Revenue: " + format_amount(revenue));
        out.push_back("[CHART] Total Expenses: " + format_amount(expenses));
        out.push_back("💵 Profit: " + format_amount(profit));
        out.push_back("[DATA] Profit margin: " + fixed(round_ratio(margin), 2) + "%");
        out.emplace_back();
        if (profit > 0.0) {
            out.emplace_back("[OK] Positive profit - business is profitable!");
        } else if (profit < 0.0) {
            out.emplace_back("[ERROR] Negative profit - business is unprofitable!");
        } else {
            out.emplace_back("⚖️ Zero profit - business is on the edge of profitability.");
        }
        return report;
    } catch (const AmountError& e) {
        return failure_box("greska_pri_analizi_profitabilnosti", e.text);
    } catch (const std::exception& e) {
        return failure_box("greska_pri_analizi_profitabilnosti", e.what());
    }
}

// Falls back on period 1 both without a core and when the core throws, so callers need not handle
// an exception from here.
int get_selected_period_id(const AccountingCore* core) {
    if (core == nullptr) return 1;
    try {
        return core->_get_active_or_latest_period_id();
    } catch (const std::exception&) {
        return 1;
    }
}

// Lays out a finished sheet without recalculating it: the closing totals, the year's result and
// the balance flag are printed as the sheet holds them. Only the total under each section is added
// up here, from the rows printed above it.
Report balance_sheet_report(const BalanceSheet& sheet) {
    const std::string title = get_prevod("bilans_stanja");
    Report report{title, {}};
    auto& out = report.lines;
    out.push_back("[DATA] " + upper(title));
    out.emplace_back(60, '=');
    out.emplace_back();
    const std::string saldo = get_prevod("saldo");
    // The result of earlier years closes the equity section, as its last row.
    const bool earlier_years = !shows_as_zero(sheet.earlier_years_result);
    const std::pair<const char*, const std::vector<BalanceSheetRow>*> sections[] = {
        {"ASSETS", &sheet.assets}, {"LIABILITIES", &sheet.liabilities}, {"EQUITY", &sheet.equity}};
    for (const auto& [word, rows] : sections) {
        // Compares addresses, not contents, to recognise the equity section, the one that may
        // carry the extra row.
        const bool equity = rows == &sheet.equity;
        // Empty sections are skipped, heading included; equity is still printed without rows when
        // there is a result of earlier years to show.
        if (rows->empty() && !(equity && earlier_years)) continue;
        out.push_back(std::string("[LIST] ") + word);
        out.emplace_back(40, '-');
        double sum = 0.0;
        for (const auto& row : *rows) {
            out.push_back(row.account_code + " - " + row.account_name);
            out.push_back("   " + saldo + ": " + format_valuta(row.balance));
            out.emplace_back();
            sum += row.balance;
        }
        if (equity && earlier_years) {
            out.push_back(get_prevod("rezultat_ranijih_godina"));
            out.push_back("   " + saldo + ": " + format_valuta(sheet.earlier_years_result));
            out.emplace_back();
            // Added to the section's total so that it agrees with the rows above it, this one
            // included.
            sum += sheet.earlier_years_result;
        }
        out.push_back(std::string("[MONEY] Total ") + word + ": " + format_valuta(sum));
        out.emplace_back();
    }
    out.emplace_back(60, '=');
    out.push_back("Total Assets: " + format_valuta(sheet.total_assets));
    out.push_back("Total Liabilities: " + format_valuta(sheet.total_liabilities));
    out.push_back("Total Equity: " + format_valuta(sheet.total_equity));
    out.push_back(get_prevod("rezultat_godine") + ": " + format_valuta(sheet.year_result));
    out.push_back(std::string("Balanced: ") + (sheet.balance_check ? "True" : "False"));
    return report;
}

// Same layout as the balance sheet, but the sections carry no totals of their own; the three
// closing figures come from the statement as given.
Report income_statement_report(const IncomeStatement& statement) {
    const std::string title = get_prevod("bilans_uspeha");
    Report report{title, {}};
    auto& out = report.lines;
    out.push_back("[DATA] " + upper(title));
    out.emplace_back(60, '=');
    out.emplace_back();
    const std::string iznos = get_prevod("iznos");
    const std::pair<const char*, const std::vector<IncomeRow>*> sections[] = {{"REVENUE", &statement.revenue},
                                                                             {"EXPENSES", &statement.expenses}};
    for (const auto& [word, rows] : sections) {
        if (rows->empty()) continue;
        out.push_back(std::string("[CHART] ") + word);
        out.emplace_back(40, '-');
        for (const auto& row : *rows) {
            out.push_back(row.account_code + " - " + row.account_name);
            out.push_back("   " + iznos + ": " + format_valuta(row.amount));
            out.emplace_back();
        }
    }
    out.emplace_back(60, '=');
    out.push_back("Total Revenue: " + format_valuta(statement.total_revenue));
    out.push_back("Total Expenses: " + format_valuta(statement.total_expenses));
    out.push_back("NET INCOME: " + format_valuta(statement.net_income));
    return report;
}

namespace {

// Shared path of both statement reports: settle the period, make the statement, then lay it out.
// `Statement` is named by the caller because it can't be deduced from the two callables. Without a
// core the user gets a warning, and an exception from `make` or `write` becomes an error notice
// with the given prefix.
template <class Statement, class Make, class Write>
ReportOutcome calculator_report(const AccountingCore* core, Make make, Write write, std::string_view empty_key,
                                const char* error_prefix) {
    if (core == nullptr) return notice("upozorenje", get_prevod("napredne_funkcionalnosti_nedostupne"));
    try {
        int period = get_selected_period_id(core);
        // A period of 0 is asked for once more, this time without the inner catch, so an exception
        // ends in the error notice below instead of falling back on period 1.
        if (period == 0) period = core->_get_active_or_latest_period_id();
        const core::Result<Statement> statement = make(*core, period);
        // The reason held in the refused result is not shown; the user sees the general text of
        // `empty_key` for whatever refusal.
        if (!statement.ok()) return notice("greska", get_prevod(empty_key));
        return write(statement.value());
    } catch (const std::exception& e) {
        return notice("greska", std::string(error_prefix) + e.what());
    }
}

}  // namespace

ReportOutcome generate_balance_sheet_report(const AccountingCore* core) {
    return calculator_report<BalanceSheet>(
        core, [](const AccountingCore& c, int period) { return c.generate_balance_sheet(period); },
        balance_sheet_report, "nema_podataka_za_bilans_stanja", "Error generating balance sheet: ");
}

ReportOutcome generate_income_statement_report(const AccountingCore* core) {
    return calculator_report<IncomeStatement>(
        core, [](const AccountingCore& c, int period) { return c.generate_income_statement(period); },
        income_statement_report, "nema_podataka_za_bilans_uspeha", "Error generating income statement: ");
}

// Checks the date typed in and finds the tab to switch to. An empty date is refused before the
// date check, so it gets its own message; a title that does not match is no error and leaves the
// tab unset.
core::Result<BalanceSheetRequest> balance_sheet_request(std::string_view date_text,
                                                        const std::vector<std::string>& subtab_titles) {
    BalanceSheetRequest request{core::trim_ascii(date_text), std::nullopt};
    if (request.date.empty()) return core::Failure{"molimo_unesite_datum_do", Json::object(), ""};
    if (auto refused = core::impossible_date(request.date, core::FieldLabel{"datum_do", "Date To"})) return *refused;
    for (std::size_t i = 0; i < subtab_titles.size(); ++i) {
        const std::string title = core::lower_unicode(subtab_titles[i]);
        // Titles are lowered first, so the words here must stay in lower case. The first match
        // wins: "Bilans Stanja" in second place gives index 1, and later titles are not looked at.
        if (title.find("balance sheet") != std::string::npos || title.find("bilans stanja") != std::string::npos) {
            request.subtab = static_cast<int>(i);
            break;
        }
    }
    return request;
}

// Both dates must be present before either is checked, so one missing date gives the message that
// asks for both. When both are impossible, the starting date is the one reported. The texts come
// back trimmed.
core::Result<std::pair<std::string, std::string>> income_statement_request(std::string_view from_text,
                                                                           std::string_view to_text) {
    std::string from = core::trim_ascii(from_text);
    std::string to = core::trim_ascii(to_text);
    if (from.empty() || to.empty()) return core::Failure{"molimo_unesite_datum_od_i_datum_do", Json::object(), ""};
    if (auto refused = core::impossible_date(from, core::FieldLabel{"datum_od", "Date From"})) return *refused;
    if (auto refused = core::impossible_date(to, core::FieldLabel{"datum_do", "Date To"})) return *refused;
    return std::make_pair(std::move(from), std::move(to));
}

}  // namespace vlx::accounting
