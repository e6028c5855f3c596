// The start-up sequence: logger, configuration, data store, database mode,
// event bus, translations, the themed root window and the main window.
#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "app/main_window.h"
#include "ui/dialogs.h"

class QApplication;

namespace vlx::app {

// VLX_THEME when set and non-empty (taken as it stands), else the
// configured theme trimmed, else "flatly".
QString choose_theme();

// A themed root window, or a plain one when the theme layer rejects the
// theme; the "[UI]" line says which.
std::unique_ptr<ui::RootWindow> create_root_window(const QString& theme);

struct StartupOptions {
    MainWindowHooks hooks;
    // Where start-up asks and tells before the main window exists (a refused
    // database, a missing shared file, a settings file kept aside); the real
    // message boxes when not given.
    ui::Dialogs* dialogs = nullptr;
    bool run_event_loop = true;
    // Called with the built main window before the event loop (tests).
    std::function<void(MainWindow&)> on_ready;
};

// Runs the whole start-up and, unless told not to, the event loop. Before
// anything is written the working folder and the database file are checked:
// a problem is shown and logged and the program ends with 1, every file left
// as it was; so it does when the user declines to create a database file
// that should have been there. An exception that leaves start-up is logged
// as "Unhandled exception" and the program ends with 1 before the loop runs.
int run_velmora(QApplication& app, const StartupOptions& options = {});

}  // namespace vlx::app
