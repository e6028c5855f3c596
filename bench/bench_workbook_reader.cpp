// The workbook reader over rows and cells in descending order beside the same
// rows and cells in order, the floor: 100 000 rows of two cells given last
// to first, and one row of 16 384 cells given right to left, each read
// whole from its own file. Ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <zip.h>

#include "core/xlsx_reader.h"
#include "ratio_reporter.h"

namespace {

using vlx::core::xlsx::column_letters;

// The row count BM_read expects back, one less than main writes: main builds ROWS + 1 row
// elements, and row 1 is the header, which the reader's result must not count.
constexpr int ROWS = 100000;
constexpr std::size_t COLUMNS = vlx::core::xlsx::MAX_SHEET_COLUMNS;

// A one-sheet workbook whose <sheetData> holds `data`, zipped as a second
// writer would.
bool write_workbook(const std::string& path, const std::string& data) {
    const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string rels_ns = "http://schemas.openxmlformats.org/package/2006/relationships";
    // The parts form a chain: the package relationships lead to the workbook, its sheet entry
    // names rId1, and the workbook's relationships resolve rId1 to sheet1.xml. A changed target or
    // id has to change at both ends.
    const std::vector<std::pair<std::string, std::string>> parts = {
        {"_rels/.rels", "<Relationships xmlns=\"" + rels_ns + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel +
                                "\"><sheets><sheet name=\"List1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"" + rels_ns + "\"><Relationship Id=\"rId1\" Type=\"" +
                                           rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + ns + "\"><sheetData>" + data + "</sheetData></worksheet>"},
    };
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) return false;
    for (const auto& [name, text] : parts) {
        // The final 0 leaves the buffer with `parts`, and libzip reads it only in zip_close. So
        // the loop binds by reference and `parts` must live until then.
        zip_source_t* source = zip_source_buffer(zip, text.data(), text.size(), 0);
        if (!source || zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // The archive takes over a source only when zip_file_add succeeds, so on failure it is
            // still ours to free.
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    // The file is written here, so a full disk or unwritable path shows up in this result and not
    // in the loop.
    return zip_close(zip) == 0;
}

std::string row(int number, const std::string& cells) {
    return "<row r=\"" + std::to_string(number) + "\">" + cells + "</row>";
}

// Opening, unzipping and parsing are all inside the timed loop. The row count is checked on each
// pass, because a reader that dropped rows would otherwise look fast.
void BM_read(benchmark::State& state, const std::string& path, std::size_t rows) {
    for (auto _ : state) {
        const auto sheet = vlx::core::xlsx::read_first_sheet(path);
        if (!sheet || sheet->rows.size() != rows) {
            state.SkipWithError("the workbook did not read");
            return;
        }
        benchmark::DoNotOptimize(sheet->rows.data());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The workbooks are written and read by bare file name, so the working folder must be the
    // temporary one before the first write.
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;

    std::vector<std::string> rows;
    rows.reserve(ROWS + 1);
    // Runs to 100 001, so 100 000 rows remain below the header. In the descending file row 1 is
    // therefore the last element, and only its r attribute marks it as first.
    for (int r = 1; r <= ROWS + 1; ++r) {
        const std::string n = std::to_string(r);
        // The text is stored inline in the cell, which is why the workbook needs no shared-strings
        // part.
        rows.push_back(row(r, "<c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n +
                                  "\" t=\"inlineStr\"><is><t>Karton " + n + "</t></is></c>"));
    }
    std::string ascending, descending;
    for (const auto& r : rows) ascending += r;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) descending += *it;
    std::string cells_up, cells_down;
    std::vector<std::string> cells;
    for (std::size_t c = 0; c < COLUMNS; ++c)
        cells.push_back("<c r=\"" + column_letters(c) + "2\"><v>" + std::to_string(c) + "</v></c>");
    for (const auto& c : cells) cells_up += c;
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) cells_down += *it;
    // A one-cell header, so the wide row 2 is the single data row and BM_read expects 1.
    const std::string header = row(1, "<c r=\"A1\"><v>0</v></c>");
    if (!write_workbook("rows_up.xlsx", ascending) || !write_workbook("rows_down.xlsx", descending) ||
        !write_workbook("cells_up.xlsx", header + row(2, cells_up)) ||
        !write_workbook("cells_down.xlsx", header + row(2, cells_down)))
        return 1;

    // Registered below through std::cref, so these strings must outlive RunSpecifiedBenchmarks.
    const std::string rows_up = "rows_up.xlsx", rows_down = "rows_down.xlsx";
    const std::string cells_up_path = "cells_up.xlsx", cells_down_path = "cells_down.xlsx";
    for (auto* b : {benchmark::RegisterBenchmark("BM_floor_rows_in_order", BM_read, std::cref(rows_up), ROWS),
                    benchmark::RegisterBenchmark("BM_rows_descending", BM_read, std::cref(rows_down), ROWS),
                    benchmark::RegisterBenchmark("BM_floor_cells_in_order", BM_read, std::cref(cells_up_path), 1),
                    benchmark::RegisterBenchmark("BM_cells_descending", BM_read, std::cref(cells_down_path), 1)})
        b->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    vlx::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios("100 000 rows last to first: ratio to the same rows in order (goal: within 3x)",
                          "BM_floor_rows_in_order", {"BM_rows_descending"}, true);
    reporter.print_ratios("one row of 16 384 cells right to left: ratio to the same cells in order (goal: within 3x)",
                          "BM_floor_cells_in_order", {"BM_cells_descending"}, true);
    benchmark::Shutdown();
    return 0;
}
