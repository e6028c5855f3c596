// The automatic-backup cycle and its settings file.
#include "system/auto_backup.h"

#include <charconv>

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "core/atomic_file.h"
#include "core/text_lookup.h"

using namespace vlx::core;

namespace vlx::system {

// Runs a repeating backup from single timer shots and keeps its settings in a JSON file.
// pokreni_auto_backup runs one backup through the hook, then arms the timer with itself as the
// callback, which keeps the cycle going. Switching, pausing and resuming change the settings in
// memory first, then start or stop the cycle, then write the file. The constructor only loads the
// settings; starting the cycle they ask for is left to inicijalizuj_auto_backup.
QtOneShotTimer::QtOneShotTimer() : timer_(std::make_unique<QTimer>()) {
    timer_->setSingleShot(true);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        // Copy first: the callback arms this timer again, which replaces callback_.
        auto callback = callback_;
        if (callback) callback();
    });
}

QtOneShotTimer::~QtOneShotTimer() = default;

void QtOneShotTimer::arm(int milliseconds, std::function<void()> callback) {
    callback_ = std::move(callback);
    timer_->start(milliseconds);
}

// callback_ stays stored but does not run; the next arm replaces it.
void QtOneShotTimer::cancel() { timer_->stop(); }

bool QtOneShotTimer::pending() const { return timer_->isActive(); }

AutoBackupSettings ucitaj_auto_backup_podesavanja(const QString& path, const AutoBackupSettings& current) {
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return current;
    const auto doc = parse_json(file.readAll().toStdString());
    if (!doc || !doc->is_object()) return current;
    // Works on a copy, so each key is judged on its own and a bad value does not spoil the others.
    AutoBackupSettings loaded = current;
    const AutoBackupSettings defaults;
    // The program writes only booleans and a whole number of minutes; a
    // hand-edited value of another type, or an interval out of range, keeps
    // what was there.
    auto flag = [&](const char* key, bool fallback, bool& out) {
        // Absent and mistyped differ: an absent key takes the default, while a present value that
        // is no boolean, such as 1, leaves the current setting.
        const auto it = doc->find(key);
        if (it == doc->end()) out = fallback;
        else if (it->is_boolean()) out = it->get<bool>();
    };
    flag("auto_backup_enabled", defaults.enabled, loaded.enabled);
    flag("auto_backup_paused", defaults.paused, loaded.paused);
    const auto it = doc->find("auto_backup_interval");
    if (it == doc->end()) {
        loaded.interval = defaults.interval;
    } else if (it->is_number_integer()) {
        // Read as long long so the range is tested before narrowing to int: 40000 is refused and
        // the current interval stays.
        const auto minutes = it->get<long long>();
        if (minutes >= 1 && minutes <= MAX_AUTO_BACKUP_INTERVAL) loaded.interval = static_cast<int>(minutes);
    }
    return loaded;
}

bool sacuvaj_auto_backup_podesavanja(const QString& path, const AutoBackupSettings& settings, const QDateTime& now) {
    Json doc = Json::object();
    doc["auto_backup_enabled"] = settings.enabled;
    doc["auto_backup_interval"] = settings.interval;
    doc["auto_backup_paused"] = settings.paused;
    doc["last_updated"] = readable_time(now);
    // The result of write_file_atomically tests true on failure, hence the negation.
    return !write_file_atomically(path, to_indented_text(doc));
}

// Trims blanks, takes off one sign and requires plain digits in the rest: " +15 " gives 15, while
// "1.5", "15 min" and "--5" are refused as not whole.
IntervalParse parse_interval(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    const std::string_view trimmed =
        first == std::string_view::npos ? std::string_view{} : text.substr(first, last - first + 1);
    const Failure not_whole{"interval_nije_ceo_broj", Json::object(), "Interval must be a whole number of minutes"};
    std::string_view digits = trimmed;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return {std::nullopt, not_whole};
    long long value = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // On overflow from_chars leaves value at 0, so the error code must be tested as well; twenty
    // nines would otherwise be refused as not greater than 0. A negative number that fits skips
    // the upper limit and is refused below, as zero is.
    const bool too_large = ec == std::errc::result_out_of_range || (!negative && value > MAX_AUTO_BACKUP_INTERVAL);
    if (too_large)
        return {std::nullopt, Failure{"interval_prevelik", Json{{"max", MAX_AUTO_BACKUP_INTERVAL}},
                                      "Interval can be at most {max} minutes (the longest period of the timer)"}};
    if (negative) value = -value;
    if (value < 1) return {std::nullopt, Failure{"interval_mora_biti_pozitivan", Json::object(), "Interval must be greater than 0"}};
    return {static_cast<int>(value), {}};
}

AutoBackup::AutoBackup(OneShotTimer& timer, Hooks hooks, const Clock& clock, QString settings_path)
    : timer_(timer), hooks_(std::move(hooks)), clock_(clock), settings_path_(std::move(settings_path)) {
    // settings_ still holds the defaults here, so without a settings file the backup is off, with
    // an interval of 60 minutes.
    ucitaj_auto_backup_podesavanja();
}

// The two flags are independent: pausing does not clear enabled and switching off does not clear
// paused, which gives four states.
AutoBackup::State AutoBackup::state() const {
    if (settings_.enabled) return settings_.paused ? State::paused : State::running;
    return settings_.paused ? State::off_and_paused : State::off;
}

void AutoBackup::log(const std::string& line) const {
    if (hooks_.status) hooks_.status(line);
}

void AutoBackup::ucitaj_auto_backup_podesavanja() {
    try {
        // The system:: qualifier is needed: the plain name would find this member function, which
        // hides the free one.
        settings_ = system::ucitaj_auto_backup_podesavanja(settings_path_, settings_);
    } catch (const std::exception&) {
        // An unreadable file leaves the settings as they were.
    }
}

void AutoBackup::sacuvaj_auto_backup_podesavanja() {
    try {
        system::sacuvaj_auto_backup_podesavanja(settings_path_, settings_, clock_.now());
    } catch (const std::exception&) {
        // A failed write is dropped; the settings hold in memory.
    }
}

bool AutoBackup::toggle_auto_backup(bool on, std::string_view interval_text) {
    try {
        settings_.enabled = on;
        if (on) {
            // The text is read only when switching on. A refusal returns before the save, so the
            // file and the previous interval stay as they were.
            const IntervalParse parsed = parse_interval(interval_text);
            if (!parsed.minutes) {
                settings_.enabled = false;
                if (hooks_.show_interval_error)
                    hooks_.show_interval_error(Failure{"neispravan_interval", Json{{"e", keyed_field(parsed.reason)}},
                                                       "Invalid interval: {e}"});
                return false;
            }
            settings_.interval = *parsed.minutes;
            // The interval must be set before this call, because arm() reads it. Unless paused,
            // the first backup runs inside the call, before the message and the save.
            pokreni_auto_backup();
            log("🤖 " + fail("auto_backup_on", "Automatic backup on (interval: {interval} min)",
                                 Json{{"interval", settings_.interval}})
                                    .text());
        } else {
            zaustavi_auto_backup();
            log("⏸️ " + lookup_text("auto_backup_off", "Automatic backup off"));
        }
        sacuvaj_auto_backup_podesavanja();
    } catch (const std::exception& e) {
        log("[ERROR] " + lookup_text("auto_backup_switch_error", "Error switching the automatic backup") + ": " + std::string(e.what()));
    }
    // Also reached after a caught exception, so the check box follows the flag as it stands in
    // memory.
    return settings_.enabled;
}

void AutoBackup::arm() {
    // The product is computed in long long and fits an int at the allowed maximum: 35791 x 60000 =
    // 2147460000, below 2147483647.
    timer_.arm(static_cast<int>(settings_.interval * MS_PER_MINUTE), [this] { pokreni_auto_backup(); });
}

void AutoBackup::pokreni_auto_backup() {
    try {
        // Drops a shot still pending when the start comes from a switch or a resume, so two cycles
        // never run side by side.
        timer_.cancel();
        if (settings_.paused) return;
        if (hooks_.run_backup) hooks_.run_backup();
        // Armed only once the hook has returned: with 60 minutes, a backup that ends at 10:05 is
        // followed by one at 11:05, however long it took.
        arm();
    } catch (const std::exception& e) {
        log("[ERROR] " + lookup_text("auto_backup_start_error", "Error starting the automatic backup") + ": " + std::string(e.what()));
    }
}

// Stops only the timer; the flags are the caller's to set, so that a pause and a switch-off can
// share this.
void AutoBackup::zaustavi_auto_backup() {
    try {
        timer_.cancel();
    } catch (const std::exception& e) {
        log("[ERROR] " + lookup_text("auto_backup_stop_error", "Error stopping the automatic backup") + ": " + std::string(e.what()));
    }
}

void AutoBackup::pauziraj_auto_backup() {
    try {
        // Set before the timer is cancelled, so that a start from here on returns early. enabled
        // stays as it was, which lets a resume know whether to run.
        settings_.paused = true;
        zaustavi_auto_backup();
        log("⏸️ " + lookup_text("auto_backup_paused", "Automatic backup paused"));
        sacuvaj_auto_backup_podesavanja();
    } catch (const std::exception& e) {
        log("[ERROR] " + lookup_text("auto_backup_pause_error", "Error pausing the automatic backup") + ": " + std::string(e.what()));
    }
}

void AutoBackup::nastavi_auto_backup() {
    try {
        settings_.paused = false;
        // The pause is lifted and saved even when the backup is off; only the cycle is left alone.
        // When on, a backup runs at once instead of waiting out the rest of the old interval.
        if (settings_.enabled) {
            pokreni_auto_backup();
            log("▶️ " + lookup_text("auto_backup_resumed", "Automatic backup resumed"));
        } else {
            log("[WARNING] " + lookup_text("auto_backup_not_on", "Automatic backup is not switched on"));
        }
        sacuvaj_auto_backup_podesavanja();
    } catch (const std::exception& e) {
        log("[ERROR] " + lookup_text("auto_backup_resume_error", "Error resuming the automatic backup") + ": " + std::string(e.what()));
    }
}

void AutoBackup::inicijalizuj_auto_backup() {
    try {
        // Runs the first backup during this call, not one interval later. No setting changes, so
        // nothing is saved.
        if (settings_.enabled && !settings_.paused) {
            pokreni_auto_backup();
            log("🤖 " + lookup_text("automatic_backup_initialized", "Automatic backup initialized"));
        }
    } catch (const std::exception& e) {
        log("[ERROR] " + lookup_text("auto_backup_init_error", "Error setting up the automatic backup") + ": " + std::string(e.what()));
    }
}

}  // namespace vlx::system
