// Automatic backup: a local backup when switched on and then every N minutes,
// with pause and continue, and three settings kept in "backup_settings.json".
// One one-shot timer drives the cycle; each run arms the next, so the period
// runs from the end of one backup (its box closed) to the start of the next.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "core/data_sets.h"
#include "system/backup_env.h"

class QTimer;

namespace vlx::system {

inline constexpr std::string_view AUTO_BACKUP_SETTINGS_FILE = core::BACKUP_SETTINGS_FILE;
inline constexpr int DEFAULT_AUTO_BACKUP_INTERVAL = 60;
inline constexpr long long MS_PER_MINUTE = 60 * 1000;
// The GUI timer counts milliseconds in a signed 32-bit int, so minutes x
// 60 000 must stay below 2^31: 35 791 minutes, a little under 25 days.
inline constexpr int MAX_AUTO_BACKUP_INTERVAL = 35791;

// A one-shot timer on the GUI loop; arming again replaces a pending shot.
class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    virtual void arm(int milliseconds, std::function<void()> callback) = 0;
    virtual void cancel() = 0;
    virtual bool pending() const = 0;
};

// The real timer, a single-shot QTimer.
class QtOneShotTimer : public OneShotTimer {
public:
    QtOneShotTimer();
    ~QtOneShotTimer() override;
    void arm(int milliseconds, std::function<void()> callback) override;
    void cancel() override;
    bool pending() const override;

private:
    std::unique_ptr<QTimer> timer_;
    std::function<void()> callback_;
};

struct AutoBackupSettings {
    bool enabled = false;
    int interval = DEFAULT_AUTO_BACKUP_INTERVAL;
    bool paused = false;
};

// Reads the settings file over `current`: absent keys take the defaults; a
// missing or unreadable file, or values of the wrong type, leave `current`.
AutoBackupSettings ucitaj_auto_backup_podesavanja(const QString& path, const AutoBackupSettings& current);
// Writes the three settings and "last_updated"; false when it could not.
bool sacuvaj_auto_backup_podesavanja(const QString& path, const AutoBackupSettings& settings, const QDateTime& now);

// The interval entry read as a whole number of minutes (blanks around it
// and a sign allowed); the reason as a failure when it is refused.
struct IntervalParse {
    std::optional<int> minutes;
    Failure reason;
};
IntervalParse parse_interval(std::string_view text);

class AutoBackup {
public:
    struct Hooks {
        std::function<void()> run_backup;  // the local backup with its closing box
        StatusSink status;
        // The refused-interval error box, given the refusal to word.
        std::function<void(const Failure& refusal)> show_interval_error;
    };

    enum class State { off, running, paused, off_and_paused };

    AutoBackup(OneShotTimer& timer, Hooks hooks, const Clock& clock = system_clock(),
               QString settings_path = QString::fromUtf8(AUTO_BACKUP_SETTINGS_FILE.data(),
                                                         static_cast<qsizetype>(AUTO_BACKUP_SETTINGS_FILE.size())));

    const AutoBackupSettings& settings() const { return settings_; }
    State state() const;

    void ucitaj_auto_backup_podesavanja();
    void sacuvaj_auto_backup_podesavanja();

    // The check box switched to `on`, with the entry's text. Returns the
    // state the check box must show afterwards (off again after a refusal).
    bool toggle_auto_backup(bool on, std::string_view interval_text);
    void pokreni_auto_backup();
    void zaustavi_auto_backup();
    void pauziraj_auto_backup();
    void nastavi_auto_backup();
    // The page build: runs the cycle when on and not paused.
    void inicijalizuj_auto_backup();

private:
    void log(const std::string& line) const;
    void arm();

    OneShotTimer& timer_;
    Hooks hooks_;
    const Clock& clock_;
    QString settings_path_;
    AutoBackupSettings settings_;
};

}  // namespace vlx::system
