// The settings of one installation: "config.ini" in the working directory,
// held in memory for the life of the process and written back whole.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vlx::core {

// A stored value that is no boolean word or no integer.
class ConfigValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ConfigManager {
public:
    using Section = std::vector<std::pair<std::string, std::string>>;
    using Content = std::vector<std::pair<std::string, Section>>;

    explicit ConfigManager(std::string config_file = "config.ini");

    // Reads the file, or writes the defaults when it is absent. A file that
    // cannot be read or parsed is kept beside it as "<name>.unreadable"
    // before the defaults replace it.
    void load_config();
    // The eight default sections; returns whether the file was written.
    bool create_default_config();
    // Writes the whole content in the written form; false when it could not.
    bool save_config();

    std::optional<std::string> get(const std::string& section, const std::string& key,
                                    std::optional<std::string> fallback = std::nullopt) const;
    // Throws ConfigValueError when the stored text is no boolean word.
    bool get_bool(const std::string& section, const std::string& key, bool fallback = false) const;
    // Throws ConfigValueError when the stored text is no integer.
    long long get_int(const std::string& section, const std::string& key, long long fallback = 0) const;
    // Changes memory only.
    void set(const std::string& section, const std::string& key, const std::string& value);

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
    Content content_;
};

// The one configuration of the process, built on first use from
// "config.ini" in the working directory.
ConfigManager& get_config();
// Drops the process configuration so the next get_config() reads the file
// again (tests, and the restore of a backup).
void reset_config();

// Boolean words of the configuration: 1/yes/true/on and 0/no/false/off in any
// letter case; nothing for any other text.
std::optional<bool> parse_bool_word(const std::string& text);

}  // namespace vlx::core
