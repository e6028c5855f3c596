// The fonts a report draws with, found in the system's font folders, and a
// text made printable by them: a pictograph no font has leaves no box behind.
#include "core/pdf_report.h"

#include <algorithm>
#include <map>
#include <mutex>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStandardPaths>

namespace vlx::core::report {
namespace {

// Folders where font files live, the system's first.
QStringList font_folders() {
    QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::FontsLocation);
    dirs << QStringLiteral("/usr/share/fonts") << QStringLiteral("/usr/local/share/fonts")
         << QDir::homePath() + QStringLiteral("/.fonts") << QStringLiteral("C:/Windows/Fonts")
         << QStringLiteral("/Library/Fonts") << QStringLiteral("/System/Library/Fonts");
    dirs << QCoreApplication::applicationDirPath() + QStringLiteral("/fonts");
    dirs.removeDuplicates();
    return dirs;
}

// Registers the first file of each name found and returns the families it
// brought; families the system already knows need no file.
QStringList find_family(const QString& family, const QStringList& file_names) {
    if (QFontDatabase::families().contains(family)) return {family};
    QStringList found;
    for (const QString& dir : font_folders()) {
        if (!QDir(dir).exists()) continue;
        QDirIterator it(dir, file_names, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const int id = QFontDatabase::addApplicationFont(it.next());
            if (id >= 0) found << QFontDatabase::applicationFontFamilies(id);
        }
        if (!found.isEmpty()) break;
    }
    found.removeDuplicates();
    return found;
}

// Pictographs and the marks that join or dress them.
bool is_pictograph(char32_t c) {
    return (c >= 0x2100 && c <= 0x2BFF) || c == 0x3030 || c == 0x303D || c == 0x3297 || c == 0x3299 ||
           (c >= 0x1F000 && c <= 0x1FAFF);
}
bool is_emoji_mark(char32_t c) {
    return c == 0xFE0E || c == 0xFE0F || c == 0x200D || c == 0x20E3 || (c >= 0xE0020 && c <= 0xE007F);
}

}  // namespace

bool report_fonts_draw(char32_t c) {
    static std::mutex guard;
    static std::map<char32_t, bool> known;
    const std::lock_guard<std::mutex> lock(guard);
    const auto it = known.find(c);
    if (it != known.end()) return it->second;
    bool drawn = false;
    for (const QString& family : report_font_families()) {
        QFont font(family);
        font.setStyleStrategy(QFont::NoFontMerging);
        if (QFontMetricsF(font).inFontUcs4(c)) {
            drawn = true;
            break;
        }
    }
    known.emplace(c, drawn);
    return drawn;
}

QString printable_text(const QString& text) {
    // Most texts hold no pictograph, nor anything past the first pictograph
    // block: nothing to look up.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.unicode() >= 0x2100; })) return text;
    const QList<uint> in = text.toUcs4();
    QList<uint> out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char32_t c = in[i];
        if (!is_pictograph(c) || report_fonts_draw(c)) {
            // A joiner or selector of a pictograph that stays is left to it.
            out.push_back(c);
            continue;
        }
        // The pictograph, what joins or dresses it, and pictographs joined to it.
        while (i + 1 < in.size() && (is_emoji_mark(in[i + 1]) || (in[i] == 0x200D && is_pictograph(in[i + 1])) ||
                                     (in[i + 1] >= 0x1F3FB && in[i + 1] <= 0x1F3FF)))
            ++i;
        // Its blank goes with it, so no gap is left where it stood.
        if (i + 1 < in.size() && in[i + 1] == ' ')
            ++i;
        else if (!out.isEmpty() && out.back() == ' ')
            out.pop_back();
    }
    if (out.size() == in.size()) return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(out.constData()), out.size());
}

QStringList report_font_families() {
    static QStringList families;
    static std::once_flag once;
    std::call_once(once, [] {
        families << find_family(QStringLiteral("DejaVu Sans"),
                                {QStringLiteral("DejaVuSans.ttf"), QStringLiteral("DejaVuSans-Bold.ttf")});
        families << find_family(QStringLiteral("WenQuanYi Micro Hei"),
                                {QStringLiteral("wqy-microhei.ttc"), QStringLiteral("wqy-microhei.ttf")});
        families.removeDuplicates();
    });
    return families;
}

}  // namespace vlx::core::report
