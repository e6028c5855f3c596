// What the workbook reader's two files share: the refusals it raises, the
// archive its parts come from, and the walk of one part's XML.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <zip.h>

#include "core/text.h"
#include "core/xlsx_reader.h"
#include "core/xml_walk.h"

namespace vlx::core::xlsx::parts {

// A refusal raised anywhere in the reading; read_first_sheet returns it.
struct Refused {
    Failure failure;
};

// What is wrong with one part, as a reason with its fields; turned into
// `excel_part_damaged`.
struct PartDamaged {
    Failure reason;
};

// The refusals of reading one file, each naming it.
class Refusals {
public:
    explicit Refusals(std::string path) : path_(std::move(path)) {}

    Failure missing() const;
    Failure unreadable() const;
    Failure not_a_workbook() const;
    Failure out_of_memory() const;
    Failure no_sheet() const;
    Failure sheet_part_missing(const std::string& sheet) const;
    Failure too_large() const;
    Failure overpacked(const std::string& part) const;
    // `reason` is said in the current language inside the refusal.
    Failure damaged(const std::string& part, const Failure& reason) const;
    Failure too_many_rows(std::size_t row) const;
    Failure too_many_columns(std::size_t row, const std::string& column) const;
    Failure too_long(std::size_t row, std::size_t column) const;
    Failure error_value(std::size_t row, std::size_t column, const std::string& value) const;
    Failure formula_without_value(std::size_t row, std::size_t column) const;
    Failure missing_string(std::size_t row, std::size_t column, const std::string& index) const;
    Failure not_a_number(std::size_t row, std::size_t column, const std::string& value) const;
    Failure not_a_boolean(std::size_t row, std::size_t column, const std::string& value) const;
    Failure stopped() const;

private:
    std::string path_;
};

template <class Number>
std::optional<Number> whole_number(std::string_view text) {
    const std::string trimmed = trim_ascii(text);
    Number n{};
    const auto done = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), n);
    if (done.ec != std::errc() || done.ptr != trimmed.data() + trimmed.size() || trimmed.empty()) return std::nullopt;
    return n;
}

inline bool flag_value(std::string_view text) { return text == "1" || text == "true"; }

// The workbook's archive: its parts' sizes checked when it opens, before
// any is unpacked; a refused archive is closed again at once.
class Archive {
public:
    Archive(const std::string& path, const Refusals& refusals);
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // The part's bytes; nothing when the archive has no such part. Never
    // more than the archive declared for it, which the bounds allowed.
    // `unpacked`, when given, hears the bytes unpacked so far of the size
    // declared, before the first and after every UNPACK_CHUNK bytes; a false
    // answer stops the read, refused as stopped.
    using Unpacked = std::function<bool(std::size_t got, std::size_t size)>;
    static constexpr std::size_t UNPACK_CHUNK = 1024 * 1024;
    std::optional<std::string> part(const std::string& name, const Unpacked& unpacked = {}) const;

private:
    void check_sizes() const;

    struct Discard {
        void operator()(zip_t* zip) const { zip_discard(zip); }
    };
    std::unique_ptr<zip_t, Discard> zip_;
    const Refusals& refusals_;
};

// Walks one part's XML with `handler`; a part that is no well-formed,
// complete XML, or that the handler finds damaged, is refused naming it.
template <class Handler>
void walk(const std::string& part, const std::string& text, Handler& handler, const Refusals& refusals) {
    try {
        xml::walk(text, handler);
    } catch (const xml::Malformed& malformed) {
        throw Refused{refusals.damaged(part, malformed.reason)};
    } catch (const PartDamaged& damaged) {
        throw Refused{refusals.damaged(part, damaged.reason)};
    }
}

struct Relation {
    std::string id, type, target;
    bool external = false;
};

// The relations the part `part` has that `keep` takes, in order; none when
// it has no relations part.
std::vector<Relation> relations_in(const Archive& archive, const std::string& part, const Refusals& refusals,
                                   const std::function<bool(const Relation&)>& keep);
// Where the workbook part lies, as the package's first relation to one says.
std::string workbook_path(const Archive& archive, const Refusals& refusals);

// The workbook's first sheet, by name and relation, and its date system.
struct FirstSheet {
    std::string name, relation;
    bool date1904 = false;
};
// Refused when the workbook part is missing or names no sheet.
FirstSheet first_sheet(const Archive& archive, const std::string& workbook_part, const Refusals& refusals);
// The shared texts, in order, held as one text and where each ends, so
// that an entry costs its characters and four bytes, an empty one no more
// than the shortest XML that gives it.
class SharedStrings {
public:
    std::size_t size() const { return ends_.size(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t from = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(from, ends_[i] - from);
    }

    void reserve(std::size_t entries) { ends_.reserve(entries); }
    // Starts an entry again, dropping what it held.
    void restart() { text_.resize(ends_.empty() ? 0 : ends_.back()); }
    void append(std::string_view text) { text_.append(text); }
    void finish() { ends_.push_back(static_cast<std::uint32_t>(text_.size())); }
    void shrink() { text_.shrink_to_fit(); }

private:
    static_assert(MAX_UNPACKED_BYTES <= UINT32_MAX, "entries end within four bytes' reach");
    std::string text_;
    std::vector<std::uint32_t> ends_;
};
// None when the part is missing.
SharedStrings shared_strings(const Archive& archive, const std::string& part, const Refusals& refusals);
// Which cell formats show a date, by place; none when the part is missing.
std::vector<bool> date_formats(const Archive& archive, const std::string& part, const Refusals& refusals);

// "xl/worksheets/sheet1.xml" from the folder "xl/" and the target
// "worksheets/sheet1.xml" (or "/xl/worksheets/sheet1.xml", or "../x").
std::string resolve(const std::string& folder, const std::string& target);
// The folder of a part ("xl/" of "xl/workbook.xml"), and its relations part.
std::string folder_of(const std::string& part);
std::string relations_of(const std::string& part);
// Whether the relation's type ends in "/" and `kind`.
bool type_is(const Relation& relation, std::string_view kind);

}  // namespace vlx::core::xlsx::parts
