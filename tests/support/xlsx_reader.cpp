// The workbook reader over liborcus' spreadsheet model.
#include "support/xlsx_reader.h"

#include <stdexcept>

#include <orcus/measurement.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>
#include <orcus/spreadsheet/sheet.hpp>
#include <orcus/spreadsheet/styles.hpp>
#include <ixion/address.hpp>
#include <ixion/model_context.hpp>

namespace ss = orcus::spreadsheet;

namespace vlx::test::xlsx {
namespace {

// liborcus keeps column widths in twips; its own conversion takes them back
// to Excel's character units.
double twips_to_characters(double twips) {
    // The factor is worked out on the first call and kept, by asking liborcus what one character
    // unit is in twips. Dividing by it undoes the conversion made on import, so the result follows
    // liborcus' own idea of a digit's width.
    static const double per_character =
        orcus::convert(1.0, orcus::length_unit_t::xlsx_column_digit, orcus::length_unit_t::twip);
    return twips / per_character;
}

// Packs the channels as 0xRRGGBB and leaves alpha out: red 255, green 128, blue 0 gives 0xFF8000.
std::uint32_t rgb(const ss::color_t& c) {
    return (static_cast<std::uint32_t>(c.red) << 16) | (static_cast<std::uint32_t>(c.green) << 8) |
           static_cast<std::uint32_t>(c.blue);
}

}  // namespace

struct WorkbookReader::Impl {
    // The full size of an xlsx sheet, 1048576 rows by 16384 columns, so that a cell at the far
    // edge still has its place in the model.
    ss::document doc{ss::range_size_t{1048576, 16384}};

    // Turns the null that liborcus returns for an unknown index into an exception, so callers can
    // use the reference without a check of their own.
    const ss::sheet& sheet(int index) const {
        const ss::sheet* s = doc.get_sheet(static_cast<ss::sheet_t>(index));
        if (!s) throw std::runtime_error("no sheet " + std::to_string(index));
        return *s;
    }
};

WorkbookReader::WorkbookReader(const std::string& path) : impl_(std::make_unique<Impl>()) {
    // The factory fills impl_->doc while the loader parses. Both are needed just for the load; the
    // document is what the other methods read afterwards.
    ss::import_factory factory(impl_->doc);
    orcus::orcus_xlsx loader(&factory);
    try {
        loader.read_file(path);
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot read " + path + ": " + e.what());
    }
}

// Defined here, where Impl is complete, because the unique_ptr cannot delete a type that is merely
// declared in the header.
WorkbookReader::~WorkbookReader() = default;

std::vector<std::string> WorkbookReader::sheet_names() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < impl_->doc.get_sheet_count(); ++i)
        names.emplace_back(impl_->doc.get_sheet_name(static_cast<ss::sheet_t>(i)));
    return names;
}

ReadCell WorkbookReader::cell(int sheet, int row, int col) const {
    // Looked up first, so a bad sheet index throws before an address with that index reaches the
    // cell model.
    const ss::sheet& s = impl_->sheet(sheet);
    ReadCell out;
    const ixion::abs_address_t addr(sheet, row, col);
    const auto& cxt = impl_->doc.get_model_context();
    switch (cxt.get_celltype(addr)) {
        case ixion::celltype_t::empty: out.kind = ReadCell::Kind::empty; break;
        case ixion::celltype_t::string:
            out.kind = ReadCell::Kind::text;
            out.text = std::string(cxt.get_string_value(addr));
            break;
        case ixion::celltype_t::numeric:
            out.kind = ReadCell::Kind::number;
            out.number = cxt.get_numeric_value(addr);
            break;
        // Formula and boolean cells end here: the kind says so, while text and number keep their
        // defaults.
        default: out.kind = ReadCell::Kind::other; break;
    }

    const ss::styles& styles = impl_->doc.get_styles();
    // A cell holds just an index to its format record, and that record holds the ids of font, fill
    // and border. A lookup that finds nothing leaves the matching fields of `out` at their
    // defaults.
    const ss::cell_format_t* xf = styles.get_cell_format(s.get_cell_format(row, col));
    if (!xf) return out;
    if (const ss::font_t* font = styles.get_font(xf->font)) {
        out.bold = font->bold;
        out.italic = font->italic;
        out.font_size = font->size;
        const auto* state = styles.get_font_state(xf->font);
        // The state tells whether the font set a colour at all. Without it, the default value in
        // font->color would pass for a colour chosen by the writer.
        if (state && state->second.color) out.font_color = rgb(font->color);
    }
    // In a solid fill the visible colour is the pattern's foreground, not its background.
    if (const ss::fill_t* fill = styles.get_fill(xf->fill); fill && fill->pattern_type == ss::fill_pattern_t::solid)
        out.fill_color = rgb(fill->fg_color);
    if (const ss::border_t* b = styles.get_border(xf->border)) {
        const auto thin = ss::border_style_t::thin;
        out.thin_border =
            b->top.style == thin && b->bottom.style == thin && b->left.style == thin && b->right.style == thin;
    }
    switch (xf->hor_align) {
        case ss::hor_alignment_t::left: out.h_align = "left"; break;
        case ss::hor_alignment_t::center: out.h_align = "center"; break;
        case ss::hor_alignment_t::right: out.h_align = "right"; break;
        default: break;
    }
    switch (xf->ver_align) {
        case ss::ver_alignment_t::top: out.v_align = "top"; break;
        case ss::ver_alignment_t::middle: out.v_align = "center"; break;
        case ss::ver_alignment_t::bottom: out.v_align = "bottom"; break;
        default: break;
    }
    return out;
}

std::optional<MergedRange> WorkbookReader::merged_at(int sheet, int row, int col) const {
    const ss::range_t r = impl_->sheet(sheet).get_merge_cell_range(row, col);
    // Cells inside a range but not at its top left corner give nothing. For B2:C3, cell (1, 1)
    // gives {1, 1, 2, 2} and cell (1, 2) gives nullopt.
    if (r.first.row != row || r.first.column != col) return std::nullopt;
    // A range of one cell means that the cell is not merged.
    if (r.last.row == row && r.last.column == col) return std::nullopt;
    return MergedRange{r.first.row, r.first.column, r.last.row, r.last.column};
}

double WorkbookReader::column_width(int sheet, int col) const {
    return twips_to_characters(impl_->sheet(sheet).get_col_width(col, nullptr, nullptr));
}

int WorkbookReader::last_row(int sheet) const {
    const ixion::abs_range_t range = impl_->sheet(sheet).get_data_range();
    // An empty sheet has no valid data range; -1 keeps it apart from a sheet whose data ends in
    // row 0.
    if (!range.valid()) return -1;
    return range.last.row;
}

}  // namespace vlx::test::xlsx
