// What the workbook reader's two files share: the refusals it raises, the
// archive its parts come from, and the walk of one part's XML.
#pragma once

#include <charconv>
#include <cstddef>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <orcus/sax_parser.hpp>
#include <zip.h>

#include "core/text.h"
#include "core/xlsx_reader.h"

namespace vlx::core::xlsx::parts {

// A refusal raised anywhere in the reading; read_first_sheet returns it.
struct Refused {
    Failure failure;
};

// What is wrong with one part; turned into `excel_part_damaged`.
struct PartDamaged : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The refusals of reading one file, each naming it.
class Refusals {
public:
    explicit Refusals(std::string path) : path_(std::move(path)) {}

    Failure unreadable(const std::string& why) const;
    Failure no_sheet() const;
    Failure too_large() const;
    Failure overpacked(const std::string& part) const;
    Failure damaged(const std::string& part, const std::string& why) const;
    Failure too_many_rows(std::size_t row) const;
    Failure too_many_columns(std::size_t row, const std::string& column) const;
    Failure too_long(std::size_t row, std::size_t column) const;
    Failure error_value(std::size_t row, std::size_t column, const std::string& value) const;
    Failure formula_without_value(std::size_t row, std::size_t column) const;
    Failure missing_string(std::size_t row, std::size_t column, const std::string& index) const;
    Failure bad_value(std::size_t row, std::size_t column, const std::string& value) const;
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
// any is unpacked.
class Archive {
public:
    Archive(const std::string& path, const Refusals& refusals);
    ~Archive() { zip_discard(zip_); }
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

    zip_t* zip_ = nullptr;
    const Refusals& refusals_;
};

// The open elements of a part, so that a part cut off, or closing an
// element it did not open, is known. Every part's handler derives from it.
class PartWalk : public orcus::sax_handler {
public:
    void enter(const orcus::sax::parser_element& elem) {
        open_.push_back({elem.ns, elem.name});
        started_ = true;
    }
    void leave(const orcus::sax::parser_element& elem) {
        if (open_.empty() || open_.back().ns != elem.ns || open_.back().name != elem.name)
            throw PartDamaged("</" + std::string(elem.name) + "> closes an element it did not open");
        open_.pop_back();
    }
    // Why the part is not complete, nothing when it is.
    std::optional<std::string> incomplete() const {
        if (!started_) return "it holds no element";
        if (!open_.empty()) return "it ends inside <" + std::string(open_.back().name) + ">";
        return std::nullopt;
    }

private:
    struct Name {
        std::string_view ns, name;
    };
    std::vector<Name> open_;
    bool started_ = false;
};

template <class Handler>
void walk(const std::string& part, const std::string& xml, Handler& handler, const Refusals& refusals) {
    try {
        orcus::sax_parser<Handler> parser(xml.data(), xml.size(), handler);
        parser.parse();
    } catch (const Refused&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        // The parser quotes the character it stopped at, which may be a
        // control character (the end of a cut-off part reads as NUL).
        std::string why = e.what();
        for (char& c : why)
            if (static_cast<unsigned char>(c) < 0x20) c = '?';
        throw Refused{refusals.damaged(part, why.empty() ? "no well-formed XML" : why)};
    }
    if (const auto why = handler.incomplete()) throw Refused{refusals.damaged(part, *why)};
}

struct Relation {
    std::string id, type, target;
    bool external = false;
};

// The relations the part `part` has; none when it has no relations part.
std::vector<Relation> relations_in(const Archive& archive, const std::string& part, const Refusals& refusals);
// Where the workbook part lies, as the package's relations say.
std::string workbook_path(const Archive& archive, const Refusals& refusals);

// The workbook's first sheet, by name and relation, and its date system.
struct FirstSheet {
    std::string name, relation;
    bool date1904 = false;
};
// Refused when the workbook part is missing or names no sheet.
FirstSheet first_sheet(const Archive& archive, const std::string& workbook_part, const Refusals& refusals);
// The shared texts, in order; none when the part is missing.
std::vector<std::string> shared_strings(const Archive& archive, const std::string& part, const Refusals& refusals);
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
