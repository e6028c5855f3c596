// The settings of one installation: "config.ini" in the working directory,
// held in memory for the life of the process and written back whole.
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vlx::core {

// The settings worth taking over from a file that cannot be read (section,
// key): the books it points at, the deletion password and the accounting
// module's password.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 5> RECOVERED_KEYS = {{
    {"DATABASE", "database_path"},
    {"DATABASE", "share_folder_mode"},
    {"DATABASE", "use_database"},
    {"LOGGING", "log_delete_password"},
    {"SECURITY", "accounting_password"},
}};

// Stored in place of a deletion password that an unreadable file may have
// held but that could not be taken over: no password of any form, so log
// deletion stays refused until someone who can edit the file sets it.
inline constexpr std::string_view UNRECOVERED_PASSWORD = "unrecoverable";

// What reading the file found.
struct ConfigReadOutcome {
    enum class State { read, absent, unreadable };
    State state = State::read;
    std::string error;                   // why the file could not be read
    std::vector<std::string> recovered;  // keys taken over from it, in RECOVERED_KEYS order
    bool password_lost = false;          // it held (or may have held) a password not taken over
    std::string kept_as;                 // where it was kept, once kept aside
};

// Whether a file found absent or unreadable is written at once, or only when
// write_pending() is called (start-up writes nothing before its checks pass).
enum class ConfigWrites { at_once, deferred };

// A stored value that is no boolean word or no integer.
class ConfigValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ConfigManager {
public:
    using Section = std::vector<std::pair<std::string, std::string>>;
    using Content = std::vector<std::pair<std::string, Section>>;

    explicit ConfigManager(std::string config_file = "config.ini", ConfigWrites writes = ConfigWrites::at_once);

    // Reads the file, or takes the defaults when it is absent. A file that
    // cannot be read or parsed gives the defaults with the RECOVERED_KEYS it
    // still holds (of a key given twice, the last value); it is kept beside
    // as "<name>.unreadable" when the new file is written.
    void load_config();
    // What the last load_config found.
    const ConfigReadOutcome& read_outcome() const { return outcome_; }
    // The file was absent or unreadable and has not been written yet.
    bool has_pending_write() const { return pending_; }
    // Keeps an unreadable file aside and writes the content; true when
    // nothing is pending or the file was written. When the unreadable file
    // cannot be kept aside it is never written over by this object.
    bool write_pending();
    // The eight default sections; returns whether the file was written.
    bool create_default_config();
    // Writes the whole content in the written form, readable by its owner
    // only (it holds the deletion password's hash); false when it could not.
    bool save_config();

    std::optional<std::string> get(const std::string& section, const std::string& key,
                                    std::optional<std::string> fallback = std::nullopt) const;
    // Throws ConfigValueError when the stored text is no boolean word.
    bool get_bool(const std::string& section, const std::string& key, bool fallback = false) const;
    // Throws ConfigValueError when the stored text is no integer.
    long long get_int(const std::string& section, const std::string& key, long long fallback = 0) const;
    // Changes memory only.
    void set(const std::string& section, const std::string& key, const std::string& value);
    // Drops a key (memory only); false when it was not there.
    bool remove(const std::string& section, const std::string& key);

    // The mode switches and the theme setter save and return whether the
    // file was written; the new values stay in memory either way.
    bool enable_database_mode(const std::string& database_path = {});
    bool enable_share_folder_mode(const std::string& network_path);
    std::string get_database_path() const;
    bool is_database_mode() const;
    bool is_share_folder_mode() const;
    bool is_network_enabled() const;
    long long get_max_users() const;
    bool is_audit_enabled() const;
    // Label and display text of the eight summary values, in order.
    // Throws ConfigValueError like the getters it calls.
    std::vector<std::pair<std::string, std::string>> get_config_summary() const;
    std::string get_ui_theme(const std::string& fallback = "flatly") const;
    bool set_ui_theme(const std::string& theme);

    const std::string& config_file() const { return config_file_; }
    const Content& content() const { return content_; }

    // Parses the read form; nothing, with the reason in `error`, when the
    // text breaks its rules.
    static std::optional<Content> parse(const std::string& text, std::string* error = nullptr);
    static std::string serialize(const Content& content);

private:
    const std::string* find(const std::string& section, const std::string& key) const;

    std::string config_file_;
    ConfigWrites writes_;
    Content content_;
    ConfigReadOutcome outcome_;
    bool pending_ = false;
    bool unreadable_not_kept_ = false;
};

// The one configuration of the process, built on first use from
// "config.ini" in the working directory.
ConfigManager& get_config();
// The same singleton, built when it does not exist yet without writing
// anything: start-up calls write_pending() once its checks have passed.
ConfigManager& read_config_for_startup();
// Drops the process configuration so the next get_config() reads the file
// again (tests, and the restore of a backup).
void reset_config();

// Boolean words of the configuration: 1/yes/true/on and 0/no/false/off in any
// letter case; nothing for any other text.
std::optional<bool> parse_bool_word(const std::string& text);

}  // namespace vlx::core
