// The translation singleton: five tables read from the compiled-in data
// files, completed from English, and looked up in the language the company
// record names.
#include "i18n/jezici.h"

#include <cmath>
#include <iostream>
#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/app_logger.h"
#include "core/placeholders.h"
#include "core/process_state.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "core/company_record.h"
#include "core/utils.h"

namespace vlx::i18n {
namespace {

// Chinese texts of three keys the other tables do without.
const std::pair<const char*, const char*> kChineseAdditions[] = {
    {"apply_network_path", "应用网络路径"},
    {"bilans_stanja_export_uspeh", "资产负债表导出成功"},
    {"bilans_uspeha_export_uspeh", "损益表导出成功"},
};
// Filled with every English text they lack, in this order. Chinese is not:
// its gaps answer from English at lookup time.
constexpr std::string_view kCompletedFromEnglish[] = {"de_de", "es_es", "srpski"};

Json default_company_record() { return core::get_podaci_firme(); }

CompanyRecordSource& record_source() {
    static CompanyRecordSource source;
    return source;
}

std::unique_ptr<JezikSistem>& slot() {
    static std::unique_ptr<JezikSistem> instance;
    return instance;
}
bool& building() {
    static bool flag = false;
    return flag;
}

void reset_translations() {
    slot().reset();
    record_source() = nullptr;
}

// A value Python-minded callers would call "set": not null, false, zero or
// empty.
bool is_set(const Json& value) {
    if (value.is_null()) return false;
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer()) return value.get<long long>() != 0;
    if (value.is_number_unsigned()) return value.get<unsigned long long>() != 0;
    if (value.is_number_float()) return std::fpclassify(value.get<double>()) != FP_ZERO;
    if (value.is_string()) return !value.get_ref<const std::string&>().empty();
    return !value.empty();
}

// The company record as the singleton uses it: a stored row (a record with
// a "json" field) is unpacked first.
Json company_record_from(const Json& given) {
    if (given.is_null()) return Json::object();
    if (!given.is_object()) throw std::runtime_error("the company record is not a key-value record");
    Json record = given;
    if (const auto row = record.find("json"); row != record.end()) {
        try {
            if (!row->is_string()) throw std::runtime_error("the json field is not text");
            Json parsed = Json::parse(row->get_ref<const std::string&>());
            record = std::move(parsed);
        } catch (const std::exception& e) {
            std::cout << "[DEBUG] Error parsing JSON: " << e.what() << std::endl;
            record = Json::object();
        }
        if (!record.is_object()) throw std::runtime_error("the stored company row holds no key-value record");
    }
    return record;
}

std::string language_of(const Json& record) {
    for (const char* field : {"jezik_aplikacije", "jezik"}) {
        const auto value = record.find(field);
        if (value == record.end() || !is_set(*value)) continue;
        if (!value->is_string()) throw std::runtime_error(std::string("the language field ") + field + " is not text");
        // No trimming and no check against the five codes: an unknown code
        // simply has no table, and every lookup answers in English.
        return core::lower_unicode(value->get_ref<const std::string&>());
    }
    return std::string(kEnglish);
}

void complete_tables(TableSet& tables) {
    auto& chinese = tables["zh_cn"];
    for (const auto& [key, text] : kChineseAdditions) chinese.emplace(key, text);
    const Table english = tables["english"];
    for (const auto code : kCompletedFromEnglish) {
        auto& table = tables[std::string(code)];
        // emplace never replaces a text the table holds already.
        for (const auto& [key, text] : english) table.emplace(key, text);
    }
}

void read_fragment(const QString& path, const std::string& code, Table& table, std::map<std::string, std::string>& origin,
                   std::vector<std::string>& problems) {
    const std::string fragment = code + "/" + QFileInfo(path).fileName().toStdString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problems.push_back(fragment + ": cannot be read");
        return;
    }
    const QByteArray bytes = file.readAll();
    Json parsed;
    try {
        parsed = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const std::exception& e) {
        problems.push_back(fragment + ": not JSON: " + e.what());
        return;
    }
    if (!parsed.is_object()) {
        problems.push_back(fragment + ": not a key-to-text object");
        return;
    }
    for (const auto& [key, text] : parsed.items()) {
        if (!text.is_string()) {
            problems.push_back(fragment + ": the text of " + key + " is not text");
            continue;
        }
        if (const auto seen = origin.find(key); seen != origin.end()) {
            problems.push_back(fragment + ": " + key + " is defined in " + seen->second + " already");
            continue;
        }
        origin.emplace(key, fragment);
        table.emplace(key, text.get<std::string>());
    }
}

}  // namespace

QString compiled_table_root() { return QStringLiteral(":/i18n/tables"); }

DefinedTables load_defined_tables(const QString& root) {
    DefinedTables result;
    for (const auto code_view : kLanguageCodes) {
        const std::string code(code_view);
        const QDir folder(root + "/" + QString::fromStdString(code));
        if (!folder.exists()) continue;
        Table table;
        std::map<std::string, std::string> origin;
        const auto names = folder.entryList({"*.json"}, QDir::Files, QDir::Name);
        for (const auto& name : names) read_fragment(folder.filePath(name), code, table, origin, result.problems);
        result.tables.emplace(code, std::move(table));
    }
    for (const auto& problem : result.problems)
        qCWarning(lcI18n).noquote() << "Translation table:" << QString::fromStdString(problem);
    return result;
}

namespace {

// The five tables as the data files define them, completed.
std::shared_ptr<const TableSet> completed_tables(TableSet defined) {
    auto tables = std::make_shared<TableSet>();
    for (const auto code : kLanguageCodes) {
        // A language whose data files are missing starts empty; for Serbian
        // the completion then makes it the English table.
        auto found = defined.find(code);
        tables->emplace(std::string(code), found != defined.end() ? std::move(found->second) : Table{});
    }
    complete_tables(*tables);
    return tables;
}

// The compiled-in tables cannot change while the program runs.
std::shared_ptr<const TableSet> compiled_tables() {
    static const std::shared_ptr<const TableSet> tables = completed_tables(load_defined_tables().tables);
    return tables;
}

}  // namespace

JezikSistem::JezikSistem() : JezikSistem(read_company_record(), compiled_tables()) {}

JezikSistem::JezikSistem(const Json& podaci_firme, TableSet defined)
    : JezikSistem(podaci_firme, completed_tables(std::move(defined))) {}

JezikSistem::JezikSistem(const Json& podaci_firme, std::shared_ptr<const TableSet> completed)
    : podaci_firme_(company_record_from(podaci_firme)),
      trenutni_jezik_(language_of(podaci_firme_)),
      prevodi_(std::move(completed)) {}

const Table* JezikSistem::current_table() const {
    // The language was lower-cased when the object was built; a lookup is
    // two map searches at most and converts nothing.
    const std::string_view language = trenutni_jezik_.empty() ? kEnglish : std::string_view(trenutni_jezik_);
    const auto found = prevodi_->find(language);
    return found != prevodi_->end() ? &found->second : nullptr;
}

std::string JezikSistem::get_text(std::string_view key) const {
    if (const Table* table = current_table()) {
        // Presence decides: an empty text is the key's text.
        if (const auto text = table->find(key); text != table->end()) return text->second;
    }
    if (const auto english = prevodi_->find(kEnglish); english != prevodi_->end()) {
        if (const auto text = english->second.find(key); text != english->second.end()) return text->second;
    }
    return std::string(key);
}

std::string JezikSistem::get_text_with_params(std::string_view key, const Json& params) const {
    const std::string* text = nullptr;
    if (const Table* table = current_table()) {
        if (const auto found = table->find(key); found != table->end()) text = &found->second;
    }
    if (!text) {
        if (const auto english = prevodi_->find(kEnglish); english != prevodi_->end()) {
            if (const auto found = english->second.find(key); found != english->second.end()) text = &found->second;
        }
    }
    if (!text) return std::string(key);
    // A text that cannot be filled shows its key, never its raw fields.
    return core::fill_placeholders(*text, params).value_or(std::string(key));
}

void set_company_record_source(CompanyRecordSource source) {
    core::register_reset(&reset_translations);
    record_source() = std::move(source);
}

Json read_company_record() {
    if (const auto& source = record_source()) return source();
    return default_company_record();
}

JezikSistem& get_jezik_sistem() {
    if (auto& instance = slot()) return *instance;
    // Reading the company record may log, and a log line may look a text up:
    // such a lookup gets its fallback instead of building a second singleton.
    if (building()) throw std::runtime_error("the translation singleton is being built");
    building() = true;
    try {
        auto built = std::make_unique<JezikSistem>();
        building() = false;
        slot() = std::move(built);
    } catch (...) {
        building() = false;
        throw;
    }
    core::register_reset(&reset_translations);
    core::install_text_lookup([](std::string_view key, std::string_view fallback) { return get_prevod(key, fallback); });
    return *slot();
}

std::string get_prevod(std::string_view key) {
    try {
        return get_jezik_sistem().get_text(key);
    } catch (...) {
        return std::string(key);
    }
}

std::string get_prevod(std::string_view key, std::string_view fallback) {
    try {
        std::string text = get_jezik_sistem().get_text(key);
        // Also a key whose text is the key itself ("kg") gives the fallback.
        if (text == key) return std::string(fallback);
        return text;
    } catch (...) {
        return std::string(fallback);
    }
}

QString prevod(std::string_view key) { return QString::fromStdString(get_prevod(key)); }
QString prevod(std::string_view key, std::string_view fallback) { return QString::fromStdString(get_prevod(key, fallback)); }

std::string get_prevod_sa_parametrima(std::string_view key, const Json& params) {
    return get_jezik_sistem().get_text_with_params(key, params);
}

std::string format_prevod(std::string_view key, const Json& params) { return get_prevod_sa_parametrima(key, params); }

void osvezi_jezik() {
    slot().reset();
    try {
        get_jezik_sistem();
    } catch (const std::exception& e) {
        // The slot stays empty and the next lookup tries again; the refresh
        // that asked for the rebuild goes on with its pages.
        qCWarning(lcI18n).noquote() << "Translations could not be rebuilt:" << e.what();
    }
}

}  // namespace vlx::i18n
