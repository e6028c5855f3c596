// The journal bucketed into its documents, each balanced or not, and the
// calculator's check of the journal against the chart: unbalanced
// documents, accounts the chart lacks and accounts no line uses.
#include "accounting/accounting_core.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "accounting/accounting_fields.h"
#include "accounting/accounting_numbers.h"
#include "accounting/calculator_parts.h"

namespace vlx::accounting {
namespace {

using core::DataSetId;
using core::Result;
using calculator::field_text;
using calculator::for_each_record;

std::size_t record_count(const Json& set) {
    std::size_t n = 0;
    for_each_record(set, [&](const Json&) { ++n; });
    return n;
}

}  // namespace

// The tolerance itself still balances: only a difference greater than it makes the document
// unbalanced.
bool JournalDocument::balanced() const { return !(std::abs(debit - credit) > BALANCE_TOLERANCE); }

// Documents come out in the order their first line occurs. The positions in `lines` count object
// records only, so entries of other kinds leave no gap in the numbering.
Result<std::vector<JournalDocument>> journal_documents(const Json& journal, AmountReader read_amount) {
    std::vector<JournalDocument> documents;
    std::unordered_map<std::string, std::size_t> by_number;
    std::size_t position = 0;
    if (!journal.is_object() && !journal.is_array()) return documents;
    for (auto it = journal.begin(); it != journal.end(); ++it) {
        if (!it->is_object()) continue;
        const Json& line = *it;
        const std::string number = field_text(line, line::broj_dokumenta);
        std::size_t at = documents.size();
        if (!number.empty()) {
            // emplace leaves an existing number alone and gives back its index, so lines numbered
            // A, B, A make document A with positions 0 and 2 and document B with position 1.
            // Indexes are kept instead of pointers because the vector may move its elements as it
            // grows.
            const auto [found, added] = by_number.emplace(number, documents.size());
            at = found->second;
            if (added) documents.push_back({number, {}, 0.0, 0.0});
        } else {
            // A line without a number is a document of its own and must balance by itself. Its key
            // is not entered in by_number, so a later line whose number happens to equal that key
            // does not join it.
            const std::string key = journal.is_object() ? it.key() : std::to_string(position);
            documents.push_back({key, {}, 0.0, 0.0});
        }
        auto debit = read_amount(line, line::duguje);
        if (!debit) return debit.error();
        auto credit = read_amount(line, line::potrazuje);
        if (!credit) return credit.error();
        documents[at].debit += *debit;
        documents[at].credit += *credit;
        documents[at].lines.push_back(position);
        ++position;
    }
    return documents;
}


Validation AccountingCore::validation_of(const Json& journal, const Json& chart) {
    Validation v;
    ValidationSummary summary;
    summary.total_entries = record_count(journal);
    summary.total_accounts = chart.size();

    auto documents = journal_documents(journal, &stored_amount);
    if (!documents) {
        // A missing summary is the sign that the check could not be made, as opposed to a check
        // that found errors; validate_accounting_data logs on that sign.
        return {"error", {"Greška pri validaciji: " + documents.error().text()}, {}, std::nullopt};
    }
    // The positions in each document index this vector, so for_each_record must visit the same
    // records in the same order as journal_documents does.
    std::vector<const Json*> lines;
    for_each_record(journal, [&](const Json& line) { lines.push_back(&line); });
    std::vector<bool> unbalanced(lines.size(), false);
    for (const auto& doc : *documents)
        if (!doc.balanced())
            for (const auto i : doc.lines) unbalanced[i] = true;

    std::unordered_set<std::string> chart_keys;
    if (chart.is_object())
        for (auto it = chart.begin(); it != chart.end(); ++it) chart_keys.insert(it.key());
    std::unordered_set<std::string> used;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Json& line = *lines[i];
        // Errors are given per line, not per document: an unbalanced document of three lines
        // yields three errors and adds 3 to unbalanced_entries.
        if (unbalanced[i]) {
            ++summary.unbalanced_entries;
            v.errors.push_back("Neuravnoteženo knjiženje: " + field_text(line, line::opis));
        } else {
            ++summary.balanced_entries;
        }
        const std::string konto = field_text(line, line::konto);
        used.insert(konto);
        if (!konto.empty() && !chart_keys.count(konto))
            v.warnings.push_back("Konto " + konto + " ne postoji u kontnom okviru");
    }
    if (chart.is_object())
        for (auto it = chart.begin(); it != chart.end(); ++it)
            if (!used.count(it.key())) v.warnings.push_back("Konto " + it.key() + " nije korišćeno");
    // One error outranks any number of warnings.
    v.status = !v.errors.empty() ? "error" : !v.warnings.empty() ? "warning" : "success";
    v.summary = summary;
    return v;
}

Validation AccountingCore::validate_accounting_data() const {
    try {
        Validation v = validation_of(load(DataSetId::accounting_knjizenja), load(DataSetId::accounting_kontni_okvir));
        // The result without a summary carries exactly one error, so front() has an element to
        // read.
        if (!v.summary) error("Greška pri validaciji podataka: " + v.errors.front());
        return v;
    } catch (const std::exception& e) {
        error(std::string("Greška pri validaciji podataka: ") + e.what());
        return {"error", {std::string("Greška pri validaciji: ") + e.what()}, {}, std::nullopt};
    }
}

}  // namespace vlx::accounting
