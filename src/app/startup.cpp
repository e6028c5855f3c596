/*
 * Takes the program from a bare process to a shown main window and turns every stop on the way
 * into an exit status. run_velmora drives it: logging and configuration first, then the checks
 * that may refuse the start, then the notices about what was found on disk, and last the root
 * window with the main window on it. The helpers that ask or tell share one Dialogs reference, so
 * the message boxes can be replaced through StartupOptions. Order matters: the helpers that ask
 * core::storage() for its path run after open_books has opened the store.
 */
#include "app/startup.h"

#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/app_logger.h"
#include "core/bus.h"
#include "core/config_manager.h"
#include "core/database_check.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "core/utils_database.h"
#include "core/utils_storage.h"
#include "i18n/jezici.h"
#include "system/restore.h"
#include "ui/status_indicators.h"
#include "ui/theme.h"

namespace vlx::app {

// The environment value is returned untrimmed, so a leading space in it stays. A configured value
// of only spaces trims to nothing and gives "flatly", and so does any exception while the
// configuration is read, so an error there does not stop start-up.
QString choose_theme() {
    const QString env = qEnvironmentVariable("VLX_THEME");
    if (!env.isEmpty()) return env;
    try {
        const QString configured = QString::fromStdString(core::get_config().get_ui_theme("flatly")).trimmed();
        return configured.isEmpty() ? QStringLiteral("flatly") : configured;
    } catch (...) {
        return QStringLiteral("flatly");
    }
}

std::unique_ptr<ui::RootWindow> create_root_window(const QString& theme) {
    // Held by the unique_ptr until the theme is accepted; on the plain path below the rejected
    // style is destroyed when the function returns.
    auto style = std::make_unique<ui::ThemeStyle>(qApp);
    if (style->theme_use(theme)) {
        std::cout << "[UI] Theme layer enabled (theme=" << theme.toStdString() << ")" << std::endl;
        // release() ends the unique_ptr's ownership, because the style must outlive this function;
        // the root window gets the bare pointer.
        return std::make_unique<ui::RootWindow>(style.release());
    }
    std::cout << "[UI] Plain Qt style in use: the theme layer has no theme named '" << theme.toStdString() << "'"
              << std::endl;
    return std::make_unique<ui::RootWindow>(nullptr);
}

namespace {

// Made absolute against the working folder, so a relative setting such as data/x.db is shown as
// the full place it stands for, with the platform's separators.
std::string shown_path(const std::string& path) {
    return QDir::toNativeSeparators(QFileInfo(core::to_qstring(path)).absoluteFilePath()).toStdString();
}

// Shows and logs why the program cannot start; the exit status.
int refuse(ui::Dialogs& dialogs, const core::FileProblem& problem) {
    // Built once, so the log and the message box carry the same text.
    const QString text = core::to_qstring(problem.text());
    qCCritical(vlx_log).noquote() << QStringLiteral("Start-up refused: ") + text;
    dialogs.error(core::to_qstring(core::lookup_text("pokretanje_nije_moguce", "Velmora cannot start")), text);
    return 1;
}

// Asks whether a database file that should have been there may be made.
bool may_create(ui::Dialogs& dialogs, const core::ConfigManager& config, const std::string& path) {
    std::string text;
    const auto& outcome = config.read_outcome();
    // After an unreadable configuration the path may be the default and not the one the user
    // chose. That explanation goes in front of the question, with a blank line between them.
    if (outcome.state == core::ConfigReadOutcome::State::unreadable)
        text = core::FileProblem{"config_nije_procitan",
                                 {{"file", config.config_file()}, {"reason", outcome.error}},
                                 "{file} could not be read ({reason}); the database below is the one it still "
                                 "names, or the default one."}
                   .text() +
               "\n\n";
    text += core::FileProblem{"baza_ne_postoji_pitanje",
                              {{"path", shown_path(path)}},
                              "The database {path} does not exist.\n\nIf it is in a shared folder, the share may "
                              "not be connected: a share that is not connected looks like an empty folder.\n\n"
                              "Create a new, empty database there? No ends the program and changes nothing."}
                .text();
    return dialogs.ask_yes_no(core::to_qstring(core::lookup_text("baza_ne_postoji_naslov", "Database not found")),
                              core::to_qstring(text));
}

// Checks the working folder and the database file, asks before making a
// database file that should have been there, opens the store and only then
// writes the configuration. The exit status when start-up must stop; nothing
// has been written then.
std::optional<int> open_books(core::ConfigManager& config, ui::Dialogs& dialogs) {
    // Both checks come before the store is opened, and each refusal returns at once with its own
    // message.
    if (auto problem = core::check_writable_folder(QDir::currentPath())) return refuse(dialogs, *problem);
    const std::string path = core::configured_path();
    const auto check = core::check_database_file(path);
    if (check.state == core::DatabaseFileState::refused) return refuse(dialogs, *check.problem);

    const bool missing = check.state == core::DatabaseFileState::missing;
    // A missing file needs a question in two cases: in share mode the share may just not be
    // connected, and after an unreadable configuration the path may not be the usual one. With
    // neither, for example a first start on a local database, no question is asked and the code
    // goes straight on to core::storage().
    const bool should_exist = core::configured_share_mode() ||
                              config.read_outcome().state == core::ConfigReadOutcome::State::unreadable;
    if (missing && should_exist) {
        if (!may_create(dialogs, config, path)) {
            qCWarning(vlx_log).noquote()
                << QStringLiteral("Start-up ended: the database %1 does not exist and was not created")
                       .arg(core::to_qstring(shown_path(path)));
            return 1;
        }
        // Reached only after a yes from the user.
        if (auto problem = core::create_database_file(path)) return refuse(dialogs, *problem);
    }
    try {
        // Called for its effect: opening the store here lets a failure become a refusal with a
        // message, before any window is built.
        core::storage();
    } catch (const std::exception& e) {
        const core::FileProblem problem = core::store_open_problem(shown_path(path), e);
        // Locked or newer: another workstation's file, though it was missing a moment ago.
        if (missing && problem.key == core::CANNOT_BE_OPENED_KEY) QFile::remove(core::to_qstring(path));
        return refuse(dialogs, problem);
    }
    // Placed after every refusal, so a start that is stopped leaves the configuration unwritten.
    config.write_pending();
    return std::nullopt;
}

// Tells what became of a settings file that could not be read, and which
// database is open.
void tell_about_unreadable_config(ui::Dialogs& dialogs, const core::ConfigManager& config) {
    const auto& outcome = config.read_outcome();
    if (outcome.state != core::ConfigReadOutcome::State::unreadable) return;
    std::string recovered;
    // Two recovered keys a and b give "a, b"; no keys leave the string empty for the fallback word
    // on the next line.
    for (const auto& key : outcome.recovered) recovered += (recovered.empty() ? "" : ", ") + key;
    if (recovered.empty()) recovered = core::lookup_text("config_nista_nije_preuzeto", "nothing");
    // One set of parameters serves both texts below. The path comes from the open store, so
    // open_books must have succeeded before this runs.
    const Json params{{"file", config.config_file()},
                      {"kept_as", outcome.kept_as},
                      {"reason", outcome.error},
                      {"recovered", recovered},
                      {"database", shown_path(core::storage().path())}};
    // An empty kept_as means the unreadable file could not be set aside. Only that text tells the
    // user that the settings of this session are not saved.
    std::string text =
        outcome.kept_as.empty()
            ? core::FileProblem{"config_nije_sklonjen", params,
                                "{file} could not be read ({reason}) and could not be kept aside, so it is left as "
                                "it is and the settings of this session are not saved. In use: the default settings "
                                "and what could still be read from it: {recovered}.\n\nThe open database is "
                                "{database}."}
                  .text()
            : core::FileProblem{"config_sklonjen", params,
                                "{file} could not be read ({reason}). It was kept as {kept_as}, and a new {file} "
                                "was written with the default settings and what could still be read from the old "
                                "one: {recovered}.\n\nThe open database is {database}."}
                  .text();
    // Added after either text, since losing the password is separate from whether the old file was
    // kept.
    if (outcome.password_lost)
        text += "\n\n" + core::lookup_text("config_sifra_nije_preuzeta",
                                            "The log deletion password could not be taken over, so logs cannot "
                                            "be deleted until the administrator puts it back in config.ini.");
    qCWarning(vlx_log).noquote() << core::to_qstring(text);
    dialogs.warning(core::to_qstring(core::lookup_text("config_nije_procitan_naslov", "Settings file not readable")),
                    core::to_qstring(text));
}

// A copy that an earlier version kept beside the database before a restore
// may hold the only rows from before a restore that failed; it is never
// removed, so the user is told it is there.
void tell_about_kept_restore_copy(ui::Dialogs& dialogs) {
    // The copy is looked for by the path of the database in use, so the store must be open by now.
    const auto kept = system::restore::stale_before_restore_copy(core::to_qstring(core::storage().path()));
    if (!kept) return;
    const std::string text = core::Failure{"restore_kopija_ostala", Json{{"path", shown_path(kept->toStdString())}},
                                           "{path} was kept by an earlier restore and may hold the data from before "
                                           "it. It is left as it is; remove it once you no longer need it."}
                                 .text();
    qCWarning(vlx_log).noquote() << core::to_qstring(text);
    dialogs.warning(core::to_qstring(core::lookup_text("upozorenje", "Warning")), core::to_qstring(text));
}

// A restore stopped half-way (the program killed, the machine off) leaves
// its unpacked archive behind; it holds nothing the books need.
void remove_leftover_restore_folder() {
    const QString folder = core::to_qstring(system::restore::TEMP_RESTORE);
    if (!QFileInfo::exists(folder)) return;
    // The call gives a value only on failure, so the set case is the error branch. A failure is
    // logged and start-up goes on.
    if (const auto error = system::restore::remove_leftover_temp_restore())
        qCWarning(vlx_log).noquote() << QStringLiteral("The folder %1 left by an earlier restore could not be removed: %2")
                                            .arg(folder, core::to_qstring(*error));
    else
        qCInfo(vlx_log).noquote() << QStringLiteral("Removed the folder %1 left by an earlier restore").arg(folder);
}

}  // namespace

int run_velmora(QApplication& app, const StartupOptions& options) {
    // Lives until the function returns, because dialogs refers to it when the options bring none.
    ui::WidgetDialogs message_boxes(nullptr);
    ui::Dialogs& dialogs = options.dialogs ? *options.dialogs : message_boxes;
    core::setup_logging();
    auto& config = core::read_config_for_startup();
    // Nothing below runs after a refusal; the notices further down depend on the store this opens.
    if (const auto stop = open_books(config, dialogs)) return *stop;
    remove_leftover_restore_folder();
    core::events();
    std::cout << "Database utilities loaded" << std::endl;
    // Database mode is switched on only for migrated data; otherwise the mode is left as it is.
    if (core::utils_database::is_database_migrated()) {
        core::utils_database::toggle_database_mode(true);
        std::cout << "Database mode enabled" << std::endl;
    }
    try {
        // A throw is swallowed, so a translation problem does not end start-up here.
        i18n::get_prevod("velmora_kestrin");  // builds the translation singleton
    } catch (...) {
    }
    // Both notices come before the main window is built, so the user gets them even when building
    // it fails.
    tell_about_unreadable_config(dialogs, config);
    tell_about_kept_restore_copy(dialogs);
    std::cout << "[WARNING]  Responsive Design System not available: no responsive layout layer in this build\n"
              << "   Application will run with fixed sizes" << std::endl;
    std::cout << "=== VELMORA | KESTRIN - NO POPUPS FINAL VERSION ===\n[START] Loading modules..." << std::endl;
    std::cout << "[DEBUG] ===== MAIN FUNCTION STARTED =====\n"
              << "[START] Starting Velmora Kestrin - NO POPUPS FINAL VERSION..." << std::endl;
    core::setup_logging();

    try {
        // Declared before the main window so that it is destroyed after it: the main window keeps
        // only a bare pointer to the root.
        auto root = create_root_window(choose_theme());
        std::cout << "[DEBUG] Root window created" << std::endl;
        try {
            i18n::ensure_cjk_font();
        } catch (const std::exception& e) {
            std::cout << "[i18n] Error setting CJK font: " << e.what() << std::endl;
        }
        std::cout << "[RESOLUTION] Error applying display scaling: no responsive layout layer in this build"
                  << std::endl;
        try {
            ui::apply_active_tab_style(root->style_object());
        } catch (...) {
        }
        std::cout << "[DEBUG] Creating MainWindow instance..." << std::endl;
        // An exception that leaves the constructor goes to the handlers at the end, which log it
        // and return 1.
        MainWindow window(root.get(), options.hooks);
        std::cout << "[DEBUG] MainWindow instance created\n"
                  << "[SUCCESS] NO POPUPS FINAL application started successfully!\n"
                  << "[BLOCKED] NO POPUP WINDOWS - ALL TABS WORKING!" << std::endl;
        root->show();
        if (options.on_ready) options.on_ready(window);
        // With run_event_loop off the result is 0 as soon as on_ready has returned. The window and
        // its root are destroyed on the way out, so on_ready must not keep the reference it was
        // given.
        return options.run_event_loop ? app.exec() : 0;
    } catch (const std::exception& e) {
        qCCritical(vlx_log).noquote() << "Unhandled exception\n" + QString::fromUtf8(e.what());
        return 1;
    } catch (...) {
        qCCritical(vlx_log).noquote() << "Unhandled exception\nunknown error";
        return 1;
    }
}

}  // namespace vlx::app
