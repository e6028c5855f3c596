// Reader and writer of "config.ini" in the exact form the program keeps it.
#include "core/config_manager.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include <QFile>

#include "core/app_logger.h"
#include "core/atomic_file.h"
#include "core/process_state.h"
#include "core/text.h"

namespace vlx::core {
namespace {

// The order of sections and keys here is the order in the written file, because serialize() walks
// these lists as they stand. Keys must be lower case: find() lowers the wanted key but compares it
// with the stored one unchanged.
const ConfigManager::Content& default_content() {
    static const ConfigManager::Content defaults = {
        {"DATABASE", {{"database_path", "velmora.db"}, {"share_folder_mode", "false"}, {"use_database", "false"}}},
        {"NETWORK", {{"max_users", "20"}, {"timeout", "30"}, {"network_enabled", "false"}}},
        {"LOGGING", {{"log_level", "INFO"}, {"audit_log_enabled", "true"}, {"audit_retention_days", "365"}}},
        {"USER", {{"auto_detect", "true"}, {"track_activity", "true"}}},
        {"BACKUP", {{"auto_backup", "true"}, {"backup_interval", "24"}, {"backup_retention", "30"}, {"compress_backups", "true"}}},
        {"PERFORMANCE", {{"cache_size", "10000"}, {"wal_mode", "true"}, {"synchronous_mode", "NORMAL"}, {"mmap_size", "268435456"}}},
        {"SECURITY", {{"encrypt_data", "false"}, {"session_timeout", "480"}}},
        {"UI", {{"theme", "flatly"}}},
    };
    return defaults;
}

std::string bool_text(bool b) { return b ? "True" : "False"; }

// The settings can hold log_delete_password, so both the saved file and the copy kept aside get
// these permissions.
constexpr QFileDevice::Permissions OWNER_ONLY = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The RECOVERED_KEYS a text that breaks the read form still holds, taken line
// by line as far as lines read: a header names the section, a key line in it
// counts, anything else is passed over. Of a key given twice the last value
// wins, as a hand-edited file usually means its later line.
std::array<std::optional<std::string>, RECOVERED_KEYS.size()> recover_values(const std::string& text) {
    // Slot i belongs to RECOVERED_KEYS[i]. An empty slot means the key was not found, which
    // differs from a key found with an empty value.
    std::array<std::optional<std::string>, RECOVERED_KEYS.size()> found;
    std::istringstream in(text);
    std::string raw;
    std::string section;
    bool first = true;
    while (std::getline(in, raw)) {
        // Left in place, the byte-order mark would stand before '[' and the first header would not
        // be recognised.
        if (first && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
        first = false;
        const std::string line = trim_ascii(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']' && line.size() > 2) {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const auto sep = line.find_first_of("=:");
        if (sep == std::string::npos) continue;
        const std::string key = lower_ascii(trim_ascii(std::string_view(line).substr(0, sep)));
        // The section must match in exact case while the key was lowered above, the same rule that
        // find() and set() follow.
        for (std::size_t i = 0; i < RECOVERED_KEYS.size(); ++i)
            if (RECOVERED_KEYS[i].first == section && RECOVERED_KEYS[i].second == key)
                found[i] = trim_ascii(std::string_view(line).substr(sep + 1));
    }
    return found;
}

// One slot shared by get_config(), read_config_for_startup() and reset_config(). It stays null
// until one of the first two fills it, and whichever comes first decides when writes happen.
std::unique_ptr<ConfigManager>& instance() {
    static std::unique_ptr<ConfigManager> config;
    return config;
}

}  // namespace

// An unknown word gives nullopt rather than false, so get_bool() can report a bad value instead of
// taking it as "off". Case does not matter: "True" and "ON" both give true.
std::optional<bool> parse_bool_word(const std::string& text) {
    const auto word = lower_ascii(text);
    if (word == "1" || word == "yes" || word == "true" || word == "on") return true;
    if (word == "0" || word == "no" || word == "false" || word == "off") return false;
    return std::nullopt;
}

// Constructing reads the file at once. With ConfigWrites::at_once it can also create or replace
// the file; otherwise that write waits for write_pending().
ConfigManager::ConfigManager(std::string config_file, ConfigWrites writes)
    : config_file_(std::move(config_file)), writes_(writes) {
    load_config();
}

// Strict reader: the first line that breaks the form ends the read with nullopt and a reason,
// never with partial content. Comments count only as whole lines, so "theme = flatly ; dark" keeps
// "flatly ; dark" as its value.
std::optional<ConfigManager::Content> ConfigManager::parse(const std::string& text, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<Content> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    Content content;
    std::istringstream in(text);
    std::string raw;
    int line_no = 0;
    while (std::getline(in, raw)) {
        // Blank and comment lines are counted too, so the number in an error matches the one an
        // editor shows.
        ++line_no;
        if (line_no == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);  // byte-order mark
        const std::string line = trim_ascii(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        const std::string where = " (line " + std::to_string(line_no) + ")";
        if (line.front() == '[' && line.back() == ']' && line.size() > 2) {
            std::string name = line.substr(1, line.size() - 2);
            // Section names are compared in exact case: [UI] and [ui] are two sections, while the
            // keys Theme and theme in one section clash.
            for (const auto& [existing, keys] : content)
                if (existing == name) return fail("section '" + name + "' given twice" + where);
            content.emplace_back(std::move(name), Section{});
            continue;
        }
        // This check also guarantees that content.back() below has a section to refer to.
        if (content.empty()) return fail("text before the first section header" + where);
        // The first '=' or ':' splits the line and later ones belong to the value: "database_path
        // = C:/data" gives the value "C:/data".
        const auto sep = line.find_first_of("=:");
        if (sep == std::string::npos) return fail("a line without '=' or ':'" + where);
        std::string key = lower_ascii(trim_ascii(std::string_view(line).substr(0, sep)));
        if (key.empty()) return fail("a line without a key" + where);
        std::string value = trim_ascii(std::string_view(line).substr(sep + 1));
        auto& keys = content.back().second;
        for (const auto& [existing, v] : keys)
            if (existing == key)
                return fail("key '" + key + "' given twice in section '" + content.back().first + "'" + where);
        keys.emplace_back(std::move(key), std::move(value));
    }
    return content;
}

// Writes the form parse() reads: a UI section with theme flatly becomes "[UI]", "theme = flatly"
// and a blank line. Comments in a hand-edited file are not part of Content, so the next save drops
// them.
std::string ConfigManager::serialize(const Content& content) {
    std::string out;
    for (const auto& [section, keys] : content) {
        out += "[" + section + "]\n";
        for (const auto& [key, value] : keys) out += key + " = " + value + "\n";
        out += "\n";
    }
    return out;
}

// Ends in one of three ways: file absent, read, or unreadable. The first and last leave defaults
// in content_ and mark a write as pending; a file that reads well is not written back.
void ConfigManager::load_config() {
    outcome_ = {};
    pending_ = false;
    unreadable_not_kept_ = false;
    QFile file(QString::fromStdString(config_file_));
    if (!file.exists()) {
        outcome_.state = ConfigReadOutcome::State::absent;
        content_ = default_content();
        pending_ = true;
        if (writes_ == ConfigWrites::at_once) write_pending();
        return;
    }
    std::string error;
    std::optional<Content> parsed;
    // Stays empty when the file could not be opened. That separates it from a file that opened but
    // did not parse, from which values can still be recovered.
    std::optional<std::string> text;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        file.close();
        text = bytes.toStdString();
        parsed = parse(*text, &error);
    } else {
        error = file.errorString().toStdString();
    }
    // An empty file parses too, into no sections at all. Defaults are not filled in then, and each
    // getter uses its own fallback.
    if (parsed) {
        content_ = std::move(*parsed);
        return;
    }
    std::cout << "Error loading config: " << error << std::endl;
    outcome_.state = ConfigReadOutcome::State::unreadable;
    outcome_.error = error;
    content_ = default_content();
    bool password_found = false;
    if (text) {
        const auto found = recover_values(*text);
        // Recovered values go on top of the defaults, so the rewritten file keeps them and only
        // the other settings return to their default.
        for (std::size_t i = 0; i < RECOVERED_KEYS.size(); ++i) {
            if (!found[i]) continue;
            const auto [section, key] = RECOVERED_KEYS[i];
            set(std::string(section), std::string(key), *found[i]);
            outcome_.recovered.emplace_back(key);
            if (key == "log_delete_password") password_found = true;
        }
    }
    // A file that could not be read at all may have held a password; one
    // that names the key in a line that did not read did hold one.
    outcome_.password_lost =
        !password_found && (!text || lower_ascii(*text).find("log_delete_password") != std::string::npos);
    // The marker becomes an ordinary value and is saved with the rest, so a later run that reads
    // the new file without error still finds it in place of the password.
    if (outcome_.password_lost) set("LOGGING", "log_delete_password", std::string(UNRECOVERED_PASSWORD));
    pending_ = true;
    if (writes_ == ConfigWrites::at_once) write_pending();
}

// Does the write that load_config() left open, and returns true when there is none. After a
// deferred load it must run before the first save, since only this method moves an unreadable file
// aside. The flag is cleared first, so each load leads to one attempt at most.
bool ConfigManager::write_pending() {
    if (!pending_) return true;
    pending_ = false;
    if (outcome_.state == ConfigReadOutcome::State::unreadable) {
        // Keep the unreadable file so a hand-edited database path is not lost.
        const QString original = QString::fromStdString(config_file_);
        const QString aside = QString::fromStdString(config_file_ + ".unreadable");
        // QFile::rename() does not overwrite an existing file, so an earlier copy has to go first.
        // Only the latest unreadable file is kept.
        QFile::remove(aside);
        if (!QFile::rename(original, aside)) {
            qCWarning(lcCore).noquote().nospace()
                    << "Unreadable " << to_qstring(config_file_) << " could not be kept aside; it is left as it is";
            // Blocks save_config() until the next load_config(), because the original still sits
            // at the path a save would replace.
            unreadable_not_kept_ = true;
            return false;
        }
        // A rename keeps the permissions the file had, which may let others read it.
        QFile::setPermissions(aside, OWNER_ONLY);
        outcome_.kept_as = aside.toStdString();
        qCWarning(lcCore).noquote().nospace() << "Unreadable " << to_qstring(config_file_) << " kept as "
                                              << to_qstring(outcome_.kept_as) << "; default settings written";
    }
    return save_config();
}

// Replaces everything in memory, recovered values included, and does so even when the save then
// fails.
bool ConfigManager::create_default_config() {
    content_ = default_content();
    return save_config();
}

bool ConfigManager::save_config() {
    if (unreadable_not_kept_) {
        std::cout << "Error saving config: the unreadable " << config_file_ << " could not be kept aside" << std::endl;
        return false;
    }
    // A returned value here is the error text; an empty optional means the file was written.
    if (const auto error = write_file_atomically(QString::fromStdString(config_file_), serialize(content_), OWNER_ONLY)) {
        std::cout << "Error saving config: " << *error << std::endl;
        return false;
    }
    return true;
}

// The pointer leads into content_, so use it before the next set(), remove() or load. A key with
// an empty value is found, which means getters return the empty text and not their fallback.
const std::string* ConfigManager::find(const std::string& section, const std::string& key) const {
    const std::string wanted = lower_ascii(key);
    for (const auto& [name, keys] : content_) {
        if (name != section) continue;
        for (const auto& [k, v] : keys)
            if (k == wanted) return &v;
    }
    return nullptr;
}

std::optional<std::string> ConfigManager::get(const std::string& section, const std::string& key,
                                              std::optional<std::string> fallback) const {
    if (const auto* v = find(section, key)) return *v;
    return fallback;
}

// The fallback covers a missing key only. A value that is present but not a known word, such as
// "maybe" or an empty one, throws ConfigValueError.
bool ConfigManager::get_bool(const std::string& section, const std::string& key, bool fallback) const {
    const auto* v = find(section, key);
    if (!v) return fallback;
    if (auto b = parse_bool_word(*v)) return *b;
    throw ConfigValueError("Not a boolean: " + *v);
}

long long ConfigManager::get_int(const std::string& section, const std::string& key, long long fallback) const {
    const auto* v = find(section, key);
    if (!v) return fallback;
    std::string_view t = *v;
    // std::from_chars accepts a leading minus but no plus, so "+30" is read as "30".
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    long long out = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    // The whole text must be a number in range: "30s" stops at the 's' and throws, as do an empty
    // value and one too large for long long.
    if (t.empty() || ec != std::errc() || ptr != t.data() + t.size())
        throw ConfigValueError("invalid literal for int() with base 10: '" + *v + "'");
    return out;
}

// Changes memory only; the file follows with save_config(). An existing key keeps its place, and a
// new key or section goes to the end.
void ConfigManager::set(const std::string& section, const std::string& key, const std::string& value) {
    const std::string k = lower_ascii(key);
    auto it = std::find_if(content_.begin(), content_.end(), [&](const auto& s) { return s.first == section; });
    if (it == content_.end()) {
        content_.emplace_back(section, Section{});
        // Adding a section may move the vector's storage, so the iterator is taken anew.
        it = std::prev(content_.end());
    }
    for (auto& [existing, v] : it->second)
        if (existing == k) {
            v = value;
            return;
        }
    it->second.emplace_back(k, value);
}

// Changes memory only and returns true only when the key was there. A section that loses its last
// key stays as an empty one.
bool ConfigManager::remove(const std::string& section, const std::string& key) {
    const std::string k = lower_ascii(key);
    for (auto& [name, keys] : content_) {
        if (name != section) continue;
        const auto it = std::find_if(keys.begin(), keys.end(), [&](const auto& entry) { return entry.first == k; });
        if (it == keys.end()) return false;
        // Erasing inside the loop works because the method returns before the loop goes on.
        keys.erase(it);
        return true;
    }
    return false;
}

bool ConfigManager::enable_database_mode(const std::string& database_path) {
    set("DATABASE", "use_database", "true");
    // An empty path keeps the one already set.
    if (!database_path.empty()) set("DATABASE", "database_path", database_path);
    const bool saved = save_config();
    std::cout << "✅ Database mode enabled in configuration" << std::endl;
    return saved;
}

// The network path goes into the same database_path key that local mode uses, so it replaces the
// local path.
bool ConfigManager::enable_share_folder_mode(const std::string& network_path) {
    set("DATABASE", "share_folder_mode", "true");
    set("DATABASE", "database_path", network_path);
    set("NETWORK", "network_enabled", "true");
    const bool saved = save_config();
    std::cout << "✅ Share folder mode enabled: " << network_path << std::endl;
    return saved;
}

// Dereferencing is fine because get() always returns a value when it is given a fallback.
std::string ConfigManager::get_database_path() const { return *get("DATABASE", "database_path", "velmora.db"); }
bool ConfigManager::is_database_mode() const { return get_bool("DATABASE", "use_database", false); }
bool ConfigManager::is_share_folder_mode() const { return get_bool("DATABASE", "share_folder_mode", false); }
bool ConfigManager::is_network_enabled() const { return get_bool("NETWORK", "network_enabled", false); }
long long ConfigManager::get_max_users() const { return get_int("NETWORK", "max_users", 20); }
bool ConfigManager::is_audit_enabled() const { return get_bool("LOGGING", "audit_log_enabled", true); }

// One bad boolean or number makes the whole call throw ConfigValueError; there is no partial
// summary.
std::vector<std::pair<std::string, std::string>> ConfigManager::get_config_summary() const {
    return {
        {"Database Mode", bool_text(is_database_mode())},
        {"Share Folder Mode", bool_text(is_share_folder_mode())},
        {"Network Enabled", bool_text(is_network_enabled())},
        {"Database Path", get_database_path()},
        {"Max Users", std::to_string(get_max_users())},
        {"Audit Enabled", bool_text(is_audit_enabled())},
        {"Auto Backup", bool_text(get_bool("BACKUP", "auto_backup", true))},
        {"Backup Interval", std::to_string(get_int("BACKUP", "backup_interval", 24)) + "h"},
    };
}

std::string ConfigManager::get_ui_theme(const std::string& fallback) const { return *get("UI", "theme", fallback); }

bool ConfigManager::set_ui_theme(const std::string& theme) {
    set("UI", "theme", theme);
    const bool saved = save_config();
    std::cout << "✅ UI theme saved: " << theme << std::endl;
    return saved;
}

// Creates and reads the configuration on first use and returns the same object afterwards. If
// read_config_for_startup() came first, its object is the one returned, deferred writes included.
ConfigManager& get_config() {
    auto& config = instance();
    if (!config) {
        register_reset(&reset_config);
        config = std::make_unique<ConfigManager>();
    }
    return *config;
}

// Deferral takes effect only when this runs before get_config(); an existing object is returned as
// it is. The caller then decides when to call write_pending().
ConfigManager& read_config_for_startup() {
    auto& config = instance();
    if (!config) {
        register_reset(&reset_config);
        config = std::make_unique<ConfigManager>("config.ini", ConfigWrites::deferred);
    }
    return *config;
}

// Destroys the shared object, so references from get_config() become invalid and unsaved set()
// changes are lost. The next call reads the file again.
void reset_config() { instance().reset(); }

}  // namespace vlx::core
