// The accounting backup file and its restore, the export of all accounting
// data to one workbook, and the clearing of the books.
#include "accounting/accounting_backup.h"

#include <exception>
#include <optional>
#include <span>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "accounting/accounting_fields.h"
#include "accounting/accounting_io.h"
#include "core/database_check.h"
#include "accounting/accounting_numbers.h"
#include "core/numbers.h"
#include "core/text_lookup.h"
#include "core/utils_storage.h"
#include "core/xlsx_writer.h"

namespace vlx::accounting {
namespace {

using core::DataSetId;

core::Failure backup_error(std::string_view cause) {
    return io::failed("greska_pri_restore_u_uzrok", "Error during restore: {uzrok}", cause);
}
core::Failure backup_error(const core::Failure& cause) {
    return io::failed("greska_pri_restore_u_uzrok", "Error during restore: {uzrok}", cause);
}

// The file as one path to compare: resolved through links when it exists.
QString comparable(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    const QString canonical = info.canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

// What a journal line and an account of a backup must hold to be taken:
// the fields readers look things up by are text, the amounts numbers (or
// text the decimal rule reads). A field may be absent; a line needs its
// account.
constexpr std::array<std::string_view, 4> LINE_TEXT_FIELDS = {line::transaction_id, line::datum,
                                                              line::broj_dokumenta, line::konto};
constexpr std::array<std::string_view, 2> LINE_AMOUNTS = {line::duguje, line::potrazuje};
constexpr std::array<std::string_view, 6> ACCOUNT_TEXT_FIELDS = {account::broj,     account::naziv,
                                                                 account::klasa,    account::podklasa,
                                                                 account::tip_izvestaja, account::status};

bool readable_amount(const Json& value) {
    if (value.is_number()) return true;
    return value.is_string() && core::read_decimal(value.get_ref<const std::string&>()).is_number();
}

struct EntryRules {
    std::span<const std::string_view> text_fields;
    std::span<const std::string_view> amounts;
    std::optional<std::string_view> required;
};

// The entries of a restore checked so far, told to its progress every few
// hundred; all of them are told only once they are stored.
struct CheckedEntries {
    const core::Progress& progress;
    std::size_t total = 0;
    std::size_t done = 0;

    void one_more() {
        if (++done % core::PROGRESS_ROWS == 0 && done < total) core::report_progress(progress, done, total);
    }
};

// The first entry of the set `key` of the backup that breaks the rules,
// as the refusal to show; nothing when every entry keeps them.
std::optional<core::Failure> first_bad_entry(std::string_view key, const Json& set, const EntryRules& rules,
                                             CheckedEntries& checked) {
    const std::string set_name(key);
    if (!set.is_object())
        return core::Failure{"backup_lacks_map_of_records", Json{{"key", set_name}},
                             "\"{key}\" is missing or is no map of records; nothing was restored"};
    for (const auto& [entry_key, entry] : set.items()) {
        checked.one_more();
        const Json params{{"set", set_name}, {"entry", entry_key}};
        if (!entry.is_object())
            return core::Failure{"backup_entry_not_a_record", params,
                                 "\"{set}\": the entry \"{entry}\" is no record; nothing was restored"};
        auto with_field = [&](std::string_view field) {
            Json p = params;
            p["field"] = std::string(field);
            return p;
        };
        if (rules.required && !entry.contains(*rules.required))
            return core::Failure{"backup_entry_lacks_field", with_field(*rules.required),
                                 "\"{set}\": the entry \"{entry}\" has no \"{field}\"; nothing was restored"};
        for (const auto field : rules.text_fields) {
            const auto it = entry.find(field);
            if (it != entry.end() && !it->is_string())
                return core::Failure{"backup_field_not_text", with_field(field),
                                     "\"{set}\": \"{field}\" of the entry \"{entry}\" is no text; nothing was "
                                     "restored"};
        }
        for (const auto field : rules.amounts) {
            const auto it = entry.find(field);
            if (it != entry.end() && !readable_amount(*it)) {
                Json p = with_field(field);
                p["value"] = core::value_text(*it);
                return core::Failure{"backup_field_not_an_amount", p,
                                     "\"{set}\": \"{field}\" of the entry \"{entry}\" is no amount ({value}); "
                                     "nothing was restored"};
            }
        }
    }
    return std::nullopt;
}

double amount_or_zero(const Json& record, std::string_view field) {
    const auto read = amount_as_number(record, field);
    return read ? *read : 0.0;
}

std::size_t entries_of(const Json& set) { return set.is_object() ? set.size() : 0; }

// `value` as core::to_indented_text writes it `depth` levels into a
// document: its own lines indented by as many steps more.
void append_indented(std::string& out, const Json& value, int depth) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    for (const char c : core::to_indented_text(value)) {
        out.push_back(c);
        if (c == '\n') out += indent;  // strings hold their line breaks escaped
    }
}

// What is gathered of the backup's text handed to its file; false when the
// file did not take it all.
bool hand_over(QSaveFile& file, std::string& text) {
    const auto size = static_cast<qint64>(text.size());
    if (file.write(text.data(), size) != size) return false;
    text.clear();
    return true;
}

struct SheetRows {
    std::string name;
    std::vector<std::string> header;
    std::vector<std::vector<Json>> rows;  // text or number cells
};

// A backup whose sets were checked whole, its journal and chart maps.
struct RestoredBooks {
    const Json& backup;
};
// The backup's journal and chart stored over the held ones, together.
core::Result<core::Change> restore_books(const RestoredBooks& books, const core::Held&, const core::Context&) {
    core::Change change;
    change.set(DataSetId::accounting_knjizenja, books.backup.at(std::string(BACKUP_KNJIZENJA)));
    change.set(DataSetId::accounting_kontni_okvir, books.backup.at(std::string(BACKUP_KONTNI_OKVIR)));
    change.log({"Sistem", "Data saved successfully to " + std::string(core::table_name(DataSetId::accounting_knjizenja)),
                Json::object()});
    return change;
}

// Nothing to choose: the clear-all empties the books.
struct EmptyBooks {};
// The journal and the chart emptied together.
core::Result<core::Change> empty_books(const EmptyBooks&, const core::Held&, const core::Context&) {
    core::Change change;
    change.set(DataSetId::accounting_knjizenja, Json::object());
    change.set(DataSetId::accounting_kontni_okvir, Json::object());
    return change;
}

}  // namespace

bool is_live_database_file(const std::string& target, const std::string& database) {
    const QString wanted = comparable(target);
    for (const char* companion : {"", "-wal", "-shm"})
        if (wanted == comparable(database + companion)) return true;
    return false;
}

core::Status create_accounting_backup(const AccountingData& data, const std::string& path,
                                      const std::string& database, const system::Clock& clock,
                                      const core::Progress& progress) {
    const auto failed = [](const auto& cause) {
        return io::failed("greska_pri_kreiranju_backup_a_uzrok", "Error creating backup: {uzrok}", cause);
    };
    if (is_live_database_file(path, database))
        return failed(core::Failure{"backup_target_is_live_database", Json::object(),
                                    "the backup cannot be written over the database in use"});
    const Json no_mapping = Json::object();
    const struct {
        std::string_view key;
        const Json& set;
    } sets[] = {
        {BACKUP_KNJIZENJA, data.knjizenja_data()},
        {BACKUP_KONTNI_OKVIR, data.kontni_okvir_data()},
        {BACKUP_MAPPING, data.mapping_data.is_object() ? data.mapping_data : no_mapping},
    };
    std::size_t total = 0;
    for (const auto& set : sets) total += entries_of(set.set);
    const std::string taken = clock.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();

    // Written whole or not at all, into a file beside the target that takes
    // its name once complete: an earlier backup under the same name stays as
    // it was when the write fails or is stopped. The document is written
    // entry by entry, never copied whole.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return failed(file.errorString().toStdString());
    const auto write_failed = [&] {
        const std::string error = file.errorString().toStdString();
        file.cancelWriting();
        return failed(error);
    };
    const auto member = [](std::string_view key) { return core::to_indented_text(Json(std::string(key))) + ": "; };
    std::string text = "{";
    std::size_t written = 0;
    for (const auto& set : sets) {
        text += &set == &sets[0] ? "\n  " : ",\n  ";
        text += member(set.key);
        if (entries_of(set.set) == 0) {
            append_indented(text, set.set, 1);
            continue;
        }
        text.push_back('{');
        bool first = true;
        for (const auto& [key, entry] : set.set.items()) {
            text += first ? "\n    " : ",\n    ";
            first = false;
            text += member(key);
            append_indented(text, entry, 2);
            if (++written % core::PROGRESS_ROWS != 0) continue;
            if (!core::report_progress(progress, written, total)) {
                file.cancelWriting();
                return core::export_canceled();
            }
            if (!hand_over(file, text)) return write_failed();
        }
        text += "\n  }";
    }
    text += ",\n  " + member(BACKUP_DATUM) + core::to_indented_text(Json(taken));
    text += "\n}";
    if (!core::report_progress(progress, total, total)) {
        file.cancelWriting();
        return core::export_canceled();
    }
    if (!hand_over(file, text) || !file.commit()) return write_failed();
    return {};
}

core::Result<RestoreOutcome> restore_accounting_backup(AccountingData& data, const std::string& path,
                                                       const core::Progress& progress) {
    core::report_progress(progress, 0, 0);  // reading the file tells no count
    if (auto refusal = core::live_database_refusal(path)) return backup_error(*refusal);
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return backup_error(file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (core::nested_deeper_than(text))
        return backup_error(core::Failure{"backup_nested_too_deep", Json{{"limit", std::to_string(core::MAX_JSON_DEPTH)}},
                                          "the file nests its values deeper than {limit} levels; nothing was restored"});
    // The store's own reader: linear over a journal of many thousand keys.
    const auto parsed = core::parse_stored_document(text);
    if (!parsed || !parsed->is_object())
        return backup_error(core::Failure{"backup_not_a_json_object", Json::object(), "the file is no accounting backup"});
    // The reader keeps the last of a repeated key: a second "kontni_okvir"
    // would replace the whole chart, a second "naziv" an account's name.
    if (const auto repeated = core::first_repeated_key(text))
        return backup_error(core::Failure{"backup_repeats_key", Json{{"key", *repeated}},
                                          "the file gives the key {key} twice in one map; nothing was restored"});
    const Json& backup = *parsed;
    if (backup.empty()) return RestoreOutcome::empty_file;

    // Every set checked whole before anything is stored; a backup without
    // a mapping restores an empty one.
    const Json no_mapping = Json::object();
    const auto mapping_it = backup.find(std::string(BACKUP_MAPPING));
    const Json& mapping_set = mapping_it == backup.end() ? no_mapping : *mapping_it;
    const Json absent;
    auto set_of = [&](std::string_view key) -> const Json& {
        const auto it = backup.find(std::string(key));
        return it == backup.end() ? absent : *it;
    };
    const struct {
        std::string_view key;
        const Json& set;
        EntryRules rules;
    } checks[] = {
        {BACKUP_KNJIZENJA, set_of(BACKUP_KNJIZENJA), {LINE_TEXT_FIELDS, LINE_AMOUNTS, line::konto}},
        {BACKUP_KONTNI_OKVIR, set_of(BACKUP_KONTNI_OKVIR), {ACCOUNT_TEXT_FIELDS, {}, std::nullopt}},
        {BACKUP_MAPPING, mapping_set, {{}, {}, std::nullopt}},
    };
    std::size_t entries = 0;
    for (const auto& check : checks) entries += entries_of(check.set);
    CheckedEntries checked{progress, entries, 0};
    for (const auto& check : checks)
        if (const auto failure = first_bad_entry(check.key, check.set, check.rules, checked))
            return backup_error(*failure);
    Json mapping = mapping_set;

    // The journal and the chart (both maps, checked above) are stored
    // together or not at all.
    const auto ran = core::commit(data.sets(), restore_books, RestoredBooks{.backup = backup});
    if (!ran)
        return backup_error(core::Failure{"accounting_books_not_restored", Json{{"e", save_failure_field(ran.error())}},
                                          "the journal and the chart of accounts could not be saved; nothing was "
                                          "restored: {e}"});
    data.mapping_data = std::move(mapping);
    core::report_progress(progress, checked.total, checked.total);
    return RestoreOutcome::restored;
}

core::Status export_all_accounting_data(const AccountingData& data, const std::string& path,
                                        const core::Progress& progress) {
    auto t = [](std::string_view key, std::string_view fallback) { return core::lookup_text(key, fallback); };
    std::vector<SheetRows> sheets;

    SheetRows journal{t("knjizenja", "Journal Entries"),
                      {t("datum", "Date"), t("broj_dokumenta", "Document Number"), t("opis", "Description"),
                       t("cost_center", "Cost Center"), t("konto", "Account"), t("subjekt", "Subject"),
                       t("duguje", "Debit"), t("potrazuje", "Credit")},
                      {}};
    if (data.knjizenja_data().is_object())
        for (const auto& [id, r] : data.knjizenja_data().items())
            journal.rows.push_back({core::text_of(r, line::datum), core::text_of(r, line::broj_dokumenta),
                                    core::text_of(r, line::opis), core::text_of(r, line::cost_center),
                                    core::text_of(r, line::konto), core::text_of(r, line::subjekt),
                                    amount_or_zero(r, line::duguje), amount_or_zero(r, line::potrazuje)});
    sheets.push_back(std::move(journal));

    SheetRows chart{t("kontni_okvir", "Chart of Accounts"),
                    {t("broj_konta", "Account Number"), t("naziv_konta", "Account Name"), t("klasa", "Class"),
                     t("podklasa", "Subclass"), t("status", "Status")},
                    {}};
    const std::string active = t("aktivan", "Active");
    if (data.kontni_okvir_data().is_object())
        for (const auto& [broj, r] : data.kontni_okvir_data().items())
            chart.rows.push_back({broj, core::text_of(r, account::naziv), core::text_of(r, account::klasa),
                                  core::text_of(r, account::podklasa), core::text_of(r, account::status, active)});
    sheets.push_back(std::move(chart));

    SheetRows mapping{t("mapping", "Mapping"),
                      {t("konto", "Account"), t("klasa", "Class"), t("podklasa", "Subclass"),
                       t("medjunarodni_naziv", "International Name"), t("standard", "Standard")},
                      {}};
    if (data.mapping_data.is_object())
        for (const auto& [key, r] : data.mapping_data.items())
            mapping.rows.push_back({core::text_of(r, account::konto), core::text_of(r, account::klasa),
                                    core::text_of(r, account::podklasa), core::text_of(r, "medjunarodni"),
                                    core::text_of(r, account::standard)});
    sheets.push_back(std::move(mapping));

    std::size_t total = 0;
    for (const auto& s : sheets) total += s.rows.size();
    if (total == 0)
        return io::failed_with("greska_pri_export_u_uzrok", "Error during export: {uzrok}",
                               core::keyed_field("workbook_needs_a_sheet",
                                                 "a workbook needs at least one sheet, and there is no data"));
    try {
        // The workbook is written at close() only: a stop before leaves no file.
        core::xlsx::Workbook book(path);
        std::size_t written = 0;
        for (const auto& s : sheets) {
            if (s.rows.empty()) continue;
            auto sheet = book.add_sheet(s.name);
            for (std::size_t c = 0; c < s.header.size(); ++c) sheet.write_text(0, static_cast<int>(c), s.header[c]);
            for (std::size_t r = 0; r < s.rows.size(); ++r) {
                for (std::size_t c = 0; c < s.rows[r].size(); ++c) {
                    const Json& v = s.rows[r][c];
                    const int row = static_cast<int>(r + 1), col = static_cast<int>(c);
                    if (v.is_number())
                        sheet.write_number(row, col, v.get<double>());
                    else
                        sheet.write_text(row, col, v.get<std::string>());
                }
                if (++written % core::PROGRESS_ROWS == 0 && !core::report_progress(progress, written, total))
                    return core::export_canceled();
            }
        }
        if (!core::report_progress(progress, total, total)) return core::export_canceled();
        book.close();
    } catch (const std::exception& e) {
        return io::failed("greska_pri_export_u_uzrok", "Error during export: {uzrok}", e.what());
    }
    return {};
}

FileRemover remove_file() {
    return [](const std::string& path, std::string& error) {
        QFile file(QString::fromStdString(path));
        if (file.remove()) return true;
        error = file.errorString().toStdString();
        return false;
    };
}

core::Status clear_accounting_data(AccountingData& data, const std::string& folder, const ActivityLog& log,
                                   const FileRemover& remover) {
    // The journal and the chart are emptied together or not at all.
    const auto ran = core::commit(data.sets(), empty_books, EmptyBooks{});
    if (!ran)
        return io::failed_with("greska_pri_brisanju_uzrok", "Error while deleting: {uzrok}",
                               save_failure_field(ran.error()));
    data.mapping_data = Json::object();

    const QDir dir(QString::fromStdString(folder));
    for (const auto id : LEGACY_ACCOUNTING_FILES) {
        const std::string name = core::json_file_name(id);
        const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
        if (!QFileInfo::exists(QString::fromStdString(path))) continue;
        std::string error;
        if (remover(path, error))
            log("Sistem", "Deleted file: " + name);
        else
            log("Upozorenje", "Could not delete " + name + ": " + error);
    }
    return {};
}

}  // namespace vlx::accounting
