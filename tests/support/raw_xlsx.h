// Workbooks as a second writer makes them: the XML parts written out as text
// and zipped with libzip, so a test holds exactly the bytes it means (an
// empty shared string, a cut-off sheet, a cell far out, a part of blanks).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <zip.h>
#include <gtest/gtest.h>

namespace vlx::test {

// On output a part is text, then blanks copies of unit, then tail: text "<a>", blanks 3, the
// default unit and tail "</a>" make 3 + 3 + 4 = 10 bytes. The constructor lets callers write a
// part as {name, text} when it needs no filling.
struct RawPart {
    RawPart(std::string part_name, std::string part_text, std::uint64_t blank_count = 0, std::string part_tail = {},
            std::string repeated = " ")
        : name(std::move(part_name)), text(std::move(part_text)), blanks(blank_count), tail(std::move(part_tail)),
          unit(std::move(repeated)) {}

    std::string name;
    std::string text;
    // This many blanks (or copies of `unit`) after the text, then `tail`;
    // made while zipping, so a part of a gigabyte costs no memory here.
    std::uint64_t blanks = 0;
    std::string tail;
    std::string unit = " ";
};

namespace detail {

// The reading state libzip holds for one part. It borrows the RawPart, which must stay alive and
// unchanged until zip_close has read it; `at` is the offset of the next byte to hand out.
struct GeneratedPart {
    const RawPart* part = nullptr;
    std::uint64_t at = 0;

    // Must equal the number of bytes read() delivers in total, since it is also the size reported
    // to libzip. An empty unit adds nothing, whatever the count of blanks.
    std::uint64_t size() const { return part->text.size() + part->blanks * part->unit.size() + part->tail.size(); }

    // Copies bytes [at, at + n) of text, blanks, tail into `out`.
    zip_int64_t read(char* out, std::uint64_t n) {
        const std::uint64_t total = size();
        // Cut to what is left; at the end n becomes 0, the loop is skipped and the 0 returned
        // tells libzip the data is over.
        n = std::min<std::uint64_t>(n, total - at);
        // One request can span several regions, so each turn copies one piece from the region that
        // holds pos and the loop goes on from there.
        for (std::uint64_t done = 0; done < n;) {
            const std::uint64_t pos = at + done;
            // With 5 bytes of text, 4 copies of "ab" and a tail of 3, text_end is 5, blanks_end 13
            // and total 16.
            const std::uint64_t text_end = part->text.size(), blanks_end = text_end + part->blanks * part->unit.size();
            std::uint64_t piece = 0;
            if (pos < text_end) {
                piece = std::min(n - done, text_end - pos);
                std::memcpy(out + done, part->text.data() + pos, piece);
            } else if (pos < blanks_end && part->unit.size() == 1) {
                // A unit of one byte fills its whole stretch with a single memset, which keeps
                // very large parts quick.
                piece = std::min(n - done, blanks_end - pos);
                std::memset(out + done, part->unit[0], piece);
            } else if (pos < blanks_end) {
                // A read may begin in the middle of a unit. In the example above, pos 8 gives (8 -
                // 5) % 2 = 1, so one byte, "b", is copied and the next turn starts on a whole
                // unit. An empty unit never gets here, because blanks_end then equals text_end, so
                // the modulo has no zero divisor.
                const std::uint64_t in_unit = (pos - text_end) % part->unit.size();
                piece = std::min({n - done, blanks_end - pos, part->unit.size() - in_unit});
                std::memcpy(out + done, part->unit.data() + in_unit, piece);
            } else {
                piece = std::min(n - done, total - pos);
                std::memcpy(out + done, part->tail.data() + (pos - blanks_end), piece);
            }
            done += piece;
        }
        at += n;
        return static_cast<zip_int64_t>(n);
    }
};

// The callback libzip drives for each source; `state` is the GeneratedPart given to
// zip_source_function, and the meaning of `data` and of the return value depends on the command.
inline zip_int64_t generate(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* g = static_cast<GeneratedPart*>(state);
    switch (cmd) {
        // Rewinds, so a source opened again delivers the same bytes from the start.
        case ZIP_SOURCE_OPEN: g->at = 0; return 0;
        case ZIP_SOURCE_READ: return g->read(static_cast<char*>(data), len);
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = g->size();
            // libzip looks only at the fields flagged as valid, so the size has to be announced
            // here.
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: {
            auto* codes = static_cast<int*>(data);
            // The two ints are the libzip and the system error code; both are zero because read()
            // has no way to fail.
            codes[0] = codes[1] = 0;
            return 2 * sizeof(int);
        }
        // Matches the new in write_raw_parts: the source owns its state and gives it up here.
        case ZIP_SOURCE_FREE: delete g; return 0;
        case ZIP_SOURCE_SUPPORTS:
            // The list of commands is variadic and ends at the -1. Seeking is not among them, so
            // the source is read front to back.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default: return -1;
    }
}

}  // namespace detail

// Zips the parts, deflated (level 1 for large parts, which is fast).
inline void write_raw_parts(const std::string& path, const std::vector<RawPart>& parts) {
    // An archive already at the path is replaced. The ASSERT macros need a void function and leave
    // only this one, so a caller that must stop on failure has to check for it.
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const auto& part : parts) {
        auto* state = new detail::GeneratedPart{&part};
        zip_source_t* src = zip_source_function(za, detail::generate, state);
        ASSERT_NE(src, nullptr);
        // Once added, the source belongs to the archive, so it is not freed here.
        const zip_int64_t idx = zip_file_add(za, part.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(idx, 0) << zip_strerror(za);
        zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, part.blanks > 0 ? 1 : 6);
    }
    // The parts are read, compressed and written only now, which is why `parts` has to outlive
    // this call.
    ASSERT_EQ(zip_close(za), 0) << zip_strerror(za);
}

// The parts of a workbook with one sheet "List1": `sheet_data` is what
// stands inside <sheetData>, `shared_strings` the <si> entries (no
// shared-strings part when empty), `styles` the inside of <styleSheet>.
inline std::vector<RawPart> one_sheet_workbook(const std::string& sheet_data, const std::string& shared_strings = {},
                                               const std::string& styles = {}) {
    const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // A reader follows the chain from _rels/.rels to the workbook, and from the sheet's r:id
    // "rId1" through the workbook's relationships to sheet1.xml; ids and targets must agree. The
    // arguments are inserted as they stand, so callers escape their own XML.
    std::vector<RawPart> parts = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
         "ContentType=\"application/xml\"/></Types>"},
        {"_rels/.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                        "Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" + ns + "\" xmlns:r=\"" +
                                rel + "\"><sheets><sheet name=\"List1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" +
             rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel +
             "/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" + rel +
             "/styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + ns +
                                         "\"><sheetData>" + sheet_data + "</sheetData></worksheet>"},
    };
    // The workbook's relationships name this part and the styles part whether or not they are
    // added.
    if (!shared_strings.empty())
        parts.push_back({"xl/sharedStrings.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"" + ns +
                                                     "\">" + shared_strings + "</sst>"});
    if (!styles.empty())
        parts.push_back({"xl/styles.xml",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"" + ns + "\">" + styles +
                             "</styleSheet>"});
    return parts;
}

}  // namespace vlx::test
