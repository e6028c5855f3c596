// The calculator's workbook of every view: accounts, periods, journal
// lines, and for the active or latest period the trial balance, both
// statements and the ratios (the balance sheet at the period's end).
#include "accounting/accounting_core.h"

#include <cctype>

#include <QDate>

#include "accounting/calculator_parts.h"
#include "accounting/statement_exports.h"
#include "core/xlsx_writer.h"

namespace vlx::accounting {
namespace {

using core::DataSetId;
using calculator::active_or_latest;

// The key order set here becomes the column order, since write_table prints a record's keys as
// they come. A period taken from the journal carries its id last, any other period carries it
// first.
Json period_row(const Period& p) {
    Json row = Json::object();
    auto common = [&] {
        row["year"] = p.year;
        row["month"] = p.month;
        row["period_name"] = p.period_name;
        row["start_date"] = p.start_date;
        row["end_date"] = p.end_date;
        row["is_active"] = p.is_active;
    };
    if (p.from_journal) {
        common();
        row["id"] = p.id;
    } else {
        row["id"] = p.id;
        common();
    }
    return row;
}

// Writes a cell of a view: numbers as numbers, the rest as text.
void write_cell(core::xlsx::Sheet& sheet, int row, int col, const Json& v) {
    // A null matches no branch and leaves the cell unwritten. Arrays and objects fall through to
    // the last branch and are written as their stored text.
    if (v.is_boolean())
        sheet.write_text(row, col, v.get<bool>() ? "TRUE" : "FALSE");
    else if (v.is_number())
        sheet.write_number(row, col, v.get<double>());
    else if (v.is_string())
        sheet.write_text(row, col, v.get_ref<const std::string&>());
    else if (!v.is_null())
        sheet.write_text(row, col, core::to_stored_text(v));
}

// Header and rows of a view whose rows are ordered records.
void write_table(core::xlsx::Sheet& sheet, const Json& rows) {
    // The rows must not be empty, because the headings come from the first record; the callers
    // test for that. Values are placed by position and not by key, so the records of one table
    // need the same keys in the same order.
    int col = 0;
    for (const auto& [key, value] : rows.front().items()) {
        (void)value;
        sheet.write_text(0, col++, key);
    }
    int r = 1;
    for (const auto& row : rows) {
        int c = 0;
        for (const auto& [key, value] : row.items()) {
            (void)key;
            write_cell(sheet, r, c++, value);
        }
        ++r;
    }
}

// Turns a ratio's key into a label: "net_margin" becomes "Net Margin". Each underscore becomes a
// space and makes the next letter a capital, while other letters are lowered, so "ROA" would give
// "Roa". The cast to unsigned char is needed because toupper and tolower are undefined for
// negative values.
std::string kpi_label(std::string_view key) {
    std::string out;
    bool start = true;
    for (char ch : key) {
        if (ch == '_') {
            out += ' ';
            start = true;
            continue;
        }
        out += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch)))
                     : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        start = false;
    }
    return out;
}

}  // namespace

// The journal and chart are loaded once and passed to both period calculations, so the statements
// rest on the same data. A view without rows gets no sheet. A standard exception from any step is
// logged and turned into false.
bool AccountingCore::export_all_data_excel(const std::string& filename) const {
    try {
        const Json journal = load(DataSetId::accounting_knjizenja);
        const Json chart = load(DataSetId::accounting_kontni_okvir);
        core::xlsx::Workbook book(filename);

        const Json accounts = get_accounts();
        if (!accounts.empty()) {
            auto sheet = book.add_sheet("Accounts");
            write_table(sheet, accounts);
        }
        const QDate today = clock_.now().date();
        const auto periods = periods_of(journal, today);
        if (!periods.empty()) {
            Json rows = Json::array();
            for (const auto& p : periods) rows.push_back(period_row(p));
            auto sheet = book.add_sheet("Periods");
            write_table(sheet, rows);
        }
        const Json entries = get_journal_entries();
        if (!entries.empty()) {
            auto sheet = book.add_sheet("Journal_Entries");
            write_table(sheet, entries);
        }

        // One period id feeds both calculations below, which keeps the trial balance, statements
        // and ratios on the same period.
        const int pid = active_or_latest(periods);
        const auto tb = trial_balance_for_period(pid, journal, chart);
        const auto books = closing_books_for_period(pid, journal, chart);
        if (tb && !tb->empty()) {
            // The order of the keys in this record is the column order of the sheet.
            Json rows = Json::array();
            for (const auto& i : *tb)
                rows.push_back({{"account_code", i.account_code},     {"account_name", i.account_name},
                                {"account_class", i.account_class},   {"account_class_group", i.account_class_group},
                                {"account_type", i.account_type},     {"opening_debit", i.opening_debit},
                                {"opening_credit", i.opening_credit}, {"debit", i.debit},
                                {"credit", i.credit},                 {"closing_debit", i.closing_debit},
                                {"closing_credit", i.closing_credit}});
            auto sheet = book.add_sheet("Trial_Balance");
            write_table(sheet, rows);
        }
        // This sheet depends on the closing books alone, so it does not need the trial balance to
        // have rows.
        if (books && !books->closing.empty()) {
            auto bsheet = book.add_sheet("Balance_Sheet");
            exports::write_balance_sheet(bsheet, balance_sheet_of(*books));
        }
        if (tb && !tb->empty()) {
            auto isheet = book.add_sheet("Income_Statement");
            exports::write_income_statement(isheet, income_statement_of(*tb));
        }
        // The ratios draw on both results, so both must be present.
        if (tb && books && !books->closing.empty()) {
            const Kpis kpis = kpis_of(*books, *tb);
            auto ksheet = book.add_sheet("KPI");
            ksheet.write_text(0, 0, "KPI Indicator");
            ksheet.write_text(0, 1, "Value");
            int r = 1;
            // Row 0 holds the headings. The row number moves on only in the second write, which
            // keeps a label and its value on one row.
            for (const auto& [key, value] : kpis) {
                ksheet.write_text(r, 0, kpi_label(key));
                ksheet.write_number(r++, 1, value);
            }
        }
        // Closing stays inside the try block so that an exception thrown here also ends in false.
        book.close();
        return true;
    } catch (const std::exception& e) {
        error(std::string("Greška pri export-u podataka: ") + e.what());
        return false;
    }
}

}  // namespace vlx::accounting
