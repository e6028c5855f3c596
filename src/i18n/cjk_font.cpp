// A default font that can show Chinese, whatever the interface language, so
// a company switched to Chinese does not see empty boxes.
#include <iostream>

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include "i18n/jezici.h"

namespace vlx::i18n {

const std::vector<QString>& cjk_font_candidates() {
    // The usual CJK families of the desktop systems first, then the
    // WenQuanYi families that Linux installs (the set-up script installs
    // WenQuanYi Micro Hei).
    static const std::vector<QString> candidates = {
        "Microsoft YaHei UI", "Microsoft YaHei", "SimSun",          "Noto Sans CJK SC",    "PingFang SC",
        "Hiragino Sans GB",   "STHeiti",         "Arial Unicode MS", "WenQuanYi Micro Hei", "WenQuanYi Zen Hei",
    };
    return candidates;
}

std::optional<QString> ensure_cjk_font() {
    try {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            throw std::runtime_error("no GUI application");
        }
        for (const auto& family : cjk_font_candidates()) {
            // Only a family the font database really has counts: Qt accepts
            // any name and would silently substitute a font without CJK.
            if (!QFontDatabase::hasFamily(family)) continue;
            QFont font = QGuiApplication::font();
            font.setFamily(family);
            QGuiApplication::setFont(font);
            std::cout << "[i18n] CJK font set to: " << family.toStdString() << std::endl;
            return family;
        }
        std::cout << "[i18n] No CJK font found, using system default" << std::endl;
        return std::nullopt;
    } catch (const std::exception& e) {
        std::cout << "[i18n] Error setting CJK font: " << e.what() << std::endl;
        return std::nullopt;
    }
}

}  // namespace vlx::i18n
