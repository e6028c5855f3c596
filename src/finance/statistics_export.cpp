// The statistics exports. Company fields and panel lines go into the PDF as
// plain-text spans of the report layer, never as markup, so "&", "<" and
// ">" typed by the user print as typed and cannot break the document.
#include "finance/statistics_export.h"

#include <exception>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "core/pdf_report.h"
#include "core/xlsx_writer.h"
#include "finance/statistics.h"
#include "i18n/jezici.h"

namespace vlx::finance::stats {
namespace {

namespace report = core::report;

// A point is 1/72 inch, so the 72-point page margin is exactly one inch of paper.
constexpr double kPointMm = report::MM_PER_INCH / 72.0;
// The layout is given in points while the report layer takes millimetres, so every length passed
// to it goes through here.
constexpr double mm_of_points(double points) { return points * kPointMm; }

constexpr std::string_view kSheetName = "Statistics";
// One constant serves both the folder that is made and the path that is returned, so the two
// cannot drift apart.
constexpr std::string_view kReportsFolder = "reports";

// A company field as printed: absent or null is empty, text as it is.
std::string field_text(const Json& company, std::string_view field) {
    // A company that is no record prints every field as empty instead of failing the export.
    if (!company.is_object()) return {};
    const auto it = company.find(field);
    if (it == company.end() || it->is_null()) return {};
    // A text is taken out as its content because dump() would print it inside JSON quotes; a
    // number such as 12345 prints as its digits.
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// An empty line counts as blank too. The carriage return is in the set, so an empty line of a text
// with CRLF breaks is still blank after the split at '\n'.
bool blank_line(std::string_view line) {
    return line.find_first_not_of(" \t\r\f\v") == std::string_view::npos;
}

}  // namespace

// Qt reads MM as the month and mm as minutes, so the case matters. The stamp resolves to one
// second: two calls within the same second give the same name.
std::string file_stamp_now() { return QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss").toStdString(); }

// The extension has to bring its own dot.
std::string proposed_file_name(std::string_view extension) {
    return "Statistics_" + file_stamp_now() + std::string(extension);
}

// Gives one line more than there are breaks, hence never an empty list: "a\n\nb" gives "a", "",
// "b", and "a\n" gives "a", "". The lines are copies and may outlive the text.
std::vector<std::string> panel_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            // After a final break `start` equals the text's length, which substr accepts and
            // answers with an empty line.
            lines.emplace_back(text.substr(start));
            return lines;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

core::Status export_statistika_pdf(const std::string& path, std::string_view panel_text, const Json& company,
                                   const std::string& letterhead_path, const core::Progress& progress) {
    // Exceptions from layout or writing become the failure at the end; the font lookup has its own
    // handler, so its failure does not stop the export.
    try {
        // A font that shows Chinese, when one is installed; without one the
        // report's own fonts stay.
        try {
            (void)i18n::ensure_cjk_font();
        } catch (...) {
        }
        // A4 is about 595 points wide, so two margins of 72 leave about 451, just enough for the
        // 450-point letterhead.
        const double margin = mm_of_points(72);
        report::Report doc({report::PageSize::a4, margin, margin, margin, margin});
        const report::TextStyle title{18.0, true, Qt::black, report::Align::center};
        const report::TextStyle heading1{18.0, true, Qt::black, report::Align::left};
        const report::TextStyle body{10.0, false, Qt::black, report::Align::left};

        // A path that is empty, missing or a folder is passed over, and the PDF is made without a
        // letterhead.
        if (!letterhead_path.empty() && QFileInfo(QString::fromStdString(letterhead_path)).isFile()) {
            // The gap belongs to the image and is added only when image() answers true.
            if (doc.image(letterhead_path, mm_of_points(450), mm_of_points(90))) doc.space(mm_of_points(12));
        }
        std::string name = field_text(company, NAZIV);
        // The default stands in only for an absent name; one stored as null or empty text stays
        // empty.
        if (!company.is_object() || !company.contains(NAZIV)) name = DEFAULT_COMPANY_NAME;
        doc.paragraph({report::Span(name + " | " + i18n::get_prevod("velmora_kestrin"), true)}, title);
        doc.space(mm_of_points(6));
        // The labels print even when their fields are empty. The line break after the address puts
        // PIB and Matični broj on a line of their own.
        doc.paragraph({report::Span("Adresa:", true), report::Span(" " + field_text(company, "adresa") + "\n"),
                       report::Span("PIB:", true), report::Span(" " + field_text(company, "pib") + " | "),
                       report::Span("Matični broj:", true), report::Span(" " + field_text(company, "maticni"))},
                      body);
        doc.space(mm_of_points(12));
        doc.paragraph({report::Span(i18n::get_prevod("system_statistics"), true)}, heading1);
        doc.space(mm_of_points(12));
        for (const auto& line : panel_lines(panel_text)) {
            // The spacing lines of the panel are dropped here, while the workbook keeps their
            // rows.
            if (blank_line(line)) continue;
            doc.paragraph({report::Span(line)}, body);
        }
        // The target path is first used here, after the whole content has been added.
        return doc.write(path, progress);
    } catch (const std::exception& e) {
        return core::Failure{"pdf_nije_sacuvan", Json{{"file", path}, {"e", e.what()}},
                             "The PDF file {file} could not be saved: {e}"};
    }
}

core::Status export_statistika_excel(const std::string& path, std::string_view panel_text,
                                     const core::Progress& progress) {
    try {
        const auto lines = panel_lines(panel_text);
        core::xlsx::Workbook book(path);
        auto sheet = book.add_sheet(kSheetName);
        int row = 0;
        for (const auto& line : lines) {
            // The row advances even when nothing is written, which keeps panel line n in row n. A
            // line of spaces is not empty and is written.
            if (!line.empty()) sheet.write_text(row, 0, line);
            // After the increment `row` is both the next zero-based row and the number of lines
            // done.
            const auto done = static_cast<std::size_t>(++row);
            if (done % core::PROGRESS_ROWS == 0 && !core::report_progress(progress, done, lines.size()))
                return core::export_canceled();  // the workbook goes unwritten
        }
        // The last report gives the full count and is the last chance to cancel before the book is
        // closed.
        if (!core::report_progress(progress, lines.size(), lines.size())) return core::export_canceled();
        // Closing stays inside the try, so an exception from it is returned as a failure.
        book.close();
        return {};
    } catch (const std::exception& e) {
        return core::Failure{"excel_file_not_written", Json{{"file", path}, {"e", e.what()}},
                             "The Excel file {file} could not be written: {e}"};
    }
}

Json ComprehensiveReports::generate_system_overview_report(std::string_view now) const {
    // Nested pairs become objects; the lists need Json::array(), since empty braces would give
    // null.
    return Json{{"datum_izvestaja", std::string(now)},
                {"sistem_status",
                 {{"total_materials", 0},
                  {"total_products", 0},
                  {"total_bom_ova", 0},
                  {"total_work_orders", 0},
                  {"ukupna_vrednost_zaliha", 0},
                  {"broj_gresaka", 0}}},
                {"cenovnik_analiza",
                 {{"total_materials", 0},
                  {"materijali_bez_cena", 0},
                  {"prosecna_cena", 0},
                  {"najskuplji_materijal", nullptr},
                  {"najjeftiniji_materijal", nullptr}}},
                {"zalihe_analiza",
                 {{"total_materials_u_zalihama", 0},
                  {"ukupna_vrednost", 0},
                  {"materijali_bez_zaliha", Json::array()},
                  {"materijali_sa_najvise_zaliha", Json::array()}}},
                {"bom_analiza", {{"total_bom_ova", 0}, {"proizvodi_sa_bom", 0}, {"najkompleksniji_bom", nullptr}}},
                {"proizvodnja_analiza",
                 {{"total_work_orders", 0},
                  {"aktivni_work_orders", 0},
                  {"zavrseni_work_orders", 0},
                  {"otkazani_work_orders", 0}}},
                {"finansije_analiza", {{"total_transakcija", 0}, {"ukupni_prihodi", 0}, {"ukupni_rashodi", 0}, {"profit", 0}}},
                {"greske_validacije", Json::array()}};
}

Json ComprehensiveReports::generate_material_chain_report(std::string_view /*materijal*/) const {
    return Json{{"status", "nevalidan"},
                {"greska", i18n::get_prevod("materijal_nije_pronadjen", "Material not found")}};
}

// Both bounds are copied as given, with no check of their form or order.
Json ComprehensiveReports::generate_financial_report(std::string_view od, std::string_view do_) const {
    return Json{{"period", {{"datum_od", std::string(od)}, {"datum_do", std::string(do_)}}}};
}

ComprehensiveReports get_comprehensive_reports() { return ComprehensiveReports{}; }

// The returned path is relative to `base`; a caller that wants to open the file has to join the
// two.
core::Result<std::string> export_financial_pdf_path(const std::string& base, std::string_view stamp) {
    const std::string name =
            std::string(kReportsFolder) + std::string(1, QDir::separator().toLatin1()) + "financial_report_" +
            std::string(stamp) + ".pdf";
    // The length is passed along because a string_view does not promise a closing zero.
    const QString folder = QDir(QString::fromStdString(base)).filePath(QString::fromUtf8(kReportsFolder.data(),
                                                                                          kReportsFolder.size()));
    // mkpath also makes missing parent folders and succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        return core::Failure{"folder_nije_napravljen", Json{{"folder", folder.toStdString()}},
                             "The folder {folder} could not be created"};
    }
    return name;
}

}  // namespace vlx::finance::stats
