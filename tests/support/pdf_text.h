// Reads a written PDF back as text with pdftotext (poppler), run directly
// with an argument list. Pages are separated by form feeds.
#pragma once

#include <regex>
#include <string>
#include <vector>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace vlx::test {

struct PdfText {
    bool ok = false;
    std::string error;
    std::vector<std::string> pages;
    std::string all() const {
        std::string out;
        for (const auto& p : pages) out += p + "\n";
        return out;
    }
};

inline PdfText read_pdf_text(const QString& pdf_path) {
    PdfText out;
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf_path,
                   QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        out.error = process.errorString().toStdString() + " " + process.readAllStandardError().toStdString();
        return out;
    }
    const std::string text = process.readAllStandardOutput().toStdString();
    std::string page;
    for (char c : text) {
        if (c == '\f') {
            out.pages.push_back(page);
            page.clear();
        } else {
            page.push_back(c);
        }
    }
    if (!page.empty() && page.find_first_not_of(" \n") != std::string::npos) out.pages.push_back(page);
    out.ok = true;
    return out;
}

// The numbers that `marker` (a pattern whose first group is a number)
// finds on each page, in reading order: what a long table printed where.
inline std::vector<std::vector<int>> numbers_per_page(const PdfText& pdf, const std::string& marker) {
    const std::regex pattern(marker);
    std::vector<std::vector<int>> out;
    for (const std::string& page : pdf.pages) {
        auto& found = out.emplace_back();
        for (auto it = std::sregex_iterator(page.begin(), page.end(), pattern); it != std::sregex_iterator(); ++it)
            found.push_back(std::stoi((*it)[1]));
    }
    return out;
}

// Whether the pages hold the numbers 0 .. count-1 once each, in order.
inline bool each_once_in_order(const std::vector<std::vector<int>>& pages, int count) {
    int next = 0;
    for (const auto& page : pages)
        for (int n : page)
            if (n != next++) return false;
    return next == count;
}

// The names of the fonts a PDF embeds, as pdffonts (poppler) lists them;
// empty when it cannot be read.
inline std::vector<std::string> read_pdf_fonts(const QString& pdf_path) {
    QProcess process;
    process.start(QStringLiteral("pdffonts"), {pdf_path});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    std::vector<std::string> names;
    const QStringList rows = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (qsizetype i = 2; i < rows.size(); ++i) {  // past the heading and its rule
        const QString name = rows[i].section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        if (!name.isEmpty()) names.push_back(name.toStdString());
    }
    return names;
}

}  // namespace vlx::test
