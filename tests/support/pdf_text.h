// Reads a written PDF back as text with pdftotext (poppler), run directly
// with an argument list. Pages are separated by form feeds.
#pragma once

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

}  // namespace vlx::test
