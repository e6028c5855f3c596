#include "app/startup.h"

#include <exception>
#include <iostream>

#include <QApplication>

#include "core/app_logger.h"
#include "core/bus.h"
#include "core/config_manager.h"
#include "core/utils_database.h"
#include "core/utils_storage.h"
#include "i18n/jezici.h"
#include "ui/status_indicators.h"
#include "ui/theme.h"

namespace vlx::app {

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
    auto style = std::make_unique<ui::ThemeStyle>(qApp);
    if (style->theme_use(theme)) {
        std::cout << "[UI] Theme layer enabled (theme=" << theme.toStdString() << ")" << std::endl;
        return std::make_unique<ui::RootWindow>(style.release());
    }
    std::cout << "[UI] Plain Qt style in use: the theme layer has no theme named '" << theme.toStdString() << "'"
              << std::endl;
    return std::make_unique<ui::RootWindow>(nullptr);
}

int run_velmora(QApplication& app, const StartupOptions& options) {
    core::setup_logging();
    core::get_config();
    core::storage();
    core::events();
    std::cout << "Database utilities loaded" << std::endl;
    if (core::utils_database::is_database_migrated()) {
        core::utils_database::toggle_database_mode(true);
        std::cout << "Database mode enabled" << std::endl;
    }
    try {
        i18n::get_prevod("velmora_kestrin");  // builds the translation singleton
    } catch (...) {
    }
    std::cout << "[WARNING]  Responsive Design System not available: no responsive layout layer in this build\n"
              << "   Application will run with fixed sizes" << std::endl;
    std::cout << "=== VELMORA | KESTRIN - NO POPUPS FINAL VERSION ===\n[START] Loading modules..." << std::endl;
    std::cout << "[DEBUG] ===== MAIN FUNCTION STARTED =====\n"
              << "[START] Starting Velmora Kestrin - NO POPUPS FINAL VERSION..." << std::endl;
    core::setup_logging();

    try {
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
        MainWindow window(root.get(), options.hooks);
        std::cout << "[DEBUG] MainWindow instance created\n"
                  << "[SUCCESS] NO POPUPS FINAL application started successfully!\n"
                  << "[BLOCKED] NO POPUP WINDOWS - ALL TABS WORKING!" << std::endl;
        root->show();
        if (options.on_ready) options.on_ready(window);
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
