// A small XML reader for the parts of a workbook: it walks a whole part held
// in memory and tells a handler of each element, attribute and run of text,
// the way a SAX parser does. Every step checks the end of the text first, so
// no input, however it ends, makes it read outside what it was given.
//
// It reads what the workbook writers write: an optional declaration,
// comments, processing instructions and a document type (all skipped),
// elements with namespace prefixes, attributes in either quote, the five
// named entities and numeric character references, and CDATA sections.
// Line ends and spaces are handed on as they stand. An undeclared entity, a
// tag that does not close, an end tag that names another element and a part
// that ends inside an element are refused; what follows the root element is
// not read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace vlx::core::xml {

struct Element {
    std::string_view ns, name;  // "r" and "id" of <r:id>; ns empty without a prefix
    std::size_t begin_pos = 0;  // where its '<' stands in the text
};

struct Attribute {
    std::string_view ns, name;
    std::string_view value;  // entities decoded; valid only inside the call
};

// Elements nest at most this deep; a deeper part is refused.
inline constexpr std::size_t MAX_DEPTH = 1024;

// Why a text is no well-formed XML: a reason with its fields, in the form of
// a refusal so that the caller can put it into its own.
struct Malformed {
    Failure reason;
};

// What a handler leaves out does nothing: derive from this.
struct BaseHandler {
    void attribute(const Attribute&) {}
    void start_element(const Element&) {}
    void end_element(const Element&) {}
    void characters(std::string_view) {}
};

namespace detail {

inline bool space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

inline bool name_start(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 0x80;
}

inline bool name_char(char c) {
    return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

inline void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace detail

// Walks `text`, calling on `handler`:
//   attribute(const Attribute&)      each attribute of an element, before
//   start_element(const Element&)    the element itself, then
//   characters(std::string_view)     each run of its text (entities decoded),
//   end_element(const Element&)      when it closes (also for <x/>).
// Throws Malformed when the text is no well-formed XML; what the handler
// throws passes through.
template <class Handler>
class Walk {
public:
    Walk(std::string_view text, Handler& handler) : s_(text), handler_(handler) {}

    void run() {
        if (s_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;
        prolog();
        if (i_ >= s_.size()) throw Malformed{fail("excel_xml_no_element", "it holds no element")};
        open_tag();
        while (!open_.empty()) content();
        // What follows the root element is not read.
    }

private:
    bool at(std::string_view token) const { return s_.substr(i_, token.size()) == token; }

    [[noreturn]] void cut_off() const {
        if (open_.empty()) throw Malformed{fail("excel_xml_no_element", "it holds no element")};
        throw Malformed{fail("excel_xml_ends_inside", "it ends inside <{element}>",
                             Json{{"element", std::string(open_.back().name)}})};
    }
    [[noreturn]] void malformed() const {
        throw Malformed{fail("excel_xml_malformed", "it is no well-formed XML at byte {offset}",
                             Json{{"offset", i_}})};
    }
    // The part ends here: cut off, else nothing is wrong.
    void need(std::size_t n = 1) const {
        if (s_.size() - i_ < n) cut_off();
    }

    void skip_spaces() {
        while (i_ < s_.size() && detail::space(s_[i_])) ++i_;
    }

    // Skips up to and past `end`; cut off when it never comes.
    void skip_past(std::string_view end) {
        const std::size_t found = s_.find(end, i_);
        if (found == std::string_view::npos) {
            i_ = s_.size();
            cut_off();
        }
        i_ = found + end.size();
    }

    // Before the root element: spaces, the declaration, comments,
    // processing instructions and a document type.
    void prolog() {
        while (true) {
            skip_spaces();
            if (i_ >= s_.size()) return;
            if (s_[i_] != '<') malformed();
            if (at("<?")) {
                skip_past("?>");
            } else if (at("<!--")) {
                i_ += 4;
                skip_past("-->");
            } else if (at("<!DOCTYPE")) {
                doctype();
            } else if (at("<!")) {
                malformed();
            } else {
                return;
            }
        }
    }

    // <!DOCTYPE name ... [ internal subset ] >, quoted texts and the subset
    // skipped whole; its entities are not taken up.
    void doctype() {
        i_ += 9;
        char quote = 0;
        bool subset = false;
        for (; i_ < s_.size(); ++i_) {
            const char c = s_[i_];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                subset = true;
            } else if (c == ']') {
                subset = false;
            } else if (c == '>' && !subset) {
                ++i_;
                return;
            }
        }
        cut_off();
    }

    // A name, and its prefix when it has one ("r:id").
    void qualified_name(std::string_view& ns, std::string_view& name) {
        name = plain_name();
        ns = {};
        if (i_ < s_.size() && s_[i_] == ':') {
            ++i_;
            ns = name;
            name = plain_name();
        }
    }
    std::string_view plain_name() {
        need();
        if (!detail::name_start(s_[i_])) malformed();
        const std::size_t from = i_;
        while (i_ < s_.size() && detail::name_char(s_[i_])) ++i_;
        return s_.substr(from, i_ - from);
    }

    // At '&': the entity, which ends before `limit`, decoded onto `out`.
    void entity(std::string& out, std::size_t limit) {
        const std::size_t from = i_;
        // Longer than any entity, leading zeros of a character reference
        // included; bounds the search for the ';'.
        constexpr std::size_t LONGEST = 32;
        const std::size_t semicolon = s_.substr(0, std::min(limit, from + LONGEST)).find(';', from);
        if (semicolon == std::string_view::npos) malformed();
        const std::string_view name = s_.substr(from + 1, semicolon - from - 1);
        if (name == "amp") {
            out.push_back('&');
        } else if (name == "lt") {
            out.push_back('<');
        } else if (name == "gt") {
            out.push_back('>');
        } else if (name == "quot") {
            out.push_back('"');
        } else if (name == "apos") {
            out.push_back('\'');
        } else if (name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            if (digits.empty()) malformed();
            std::uint32_t code = 0;
            for (const char c : digits) {
                std::uint32_t d = 0;
                if (c >= '0' && c <= '9') {
                    d = static_cast<std::uint32_t>(c - '0');
                } else if (hex && c >= 'a' && c <= 'f') {
                    d = static_cast<std::uint32_t>(c - 'a' + 10);
                } else if (hex && c >= 'A' && c <= 'F') {
                    d = static_cast<std::uint32_t>(c - 'A' + 10);
                } else {
                    malformed();
                }
                code = code * (hex ? 16 : 10) + d;
                if (code > 0x10FFFF) malformed();
            }
            if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) malformed();
            detail::append_utf8(out, code);
        } else {
            malformed();
        }
        i_ = semicolon + 1;
    }

    // <name attr="value" ...> or <name .../>
    void open_tag() {
        Element elem;
        elem.begin_pos = i_;
        ++i_;
        qualified_name(elem.ns, elem.name);
        if (open_.size() >= MAX_DEPTH)
            throw Malformed{fail("excel_xml_too_deep", "its elements nest more than {limit} levels deep",
                                 Json{{"limit", MAX_DEPTH}})};
        open_.push_back(elem);  // so that a tag cut off names its element
        while (true) {
            const std::size_t before = i_;
            skip_spaces();
            need();
            const char c = s_[i_];
            if (c == '>') {
                ++i_;
                handler_.start_element(elem);
                return;
            }
            if (c == '/') {
                ++i_;
                need();
                if (s_[i_] != '>') malformed();
                ++i_;
                open_.pop_back();
                handler_.start_element(elem);
                handler_.end_element(elem);
                return;
            }
            if (i_ == before) malformed();  // attributes stand apart
            attribute();
        }
    }

    void attribute() {
        Attribute attr;
        qualified_name(attr.ns, attr.name);
        skip_spaces();
        need();
        if (s_[i_] != '=') malformed();
        ++i_;
        skip_spaces();
        need();
        const char quote = s_[i_];
        if (quote != '"' && quote != '\'') malformed();
        ++i_;
        const std::size_t end = s_.find(quote, i_);
        if (end == std::string_view::npos) {
            i_ = s_.size();
            cut_off();
        }
        attr.value = decoded(end);
        i_ = end + 1;
        handler_.attribute(attr);
    }

    // </name>
    void close_tag() {
        i_ += 2;
        std::string_view ns, name;
        qualified_name(ns, name);
        skip_spaces();
        need();
        if (s_[i_] != '>') malformed();
        ++i_;
        const Element& top = open_.back();
        if (top.ns != ns || top.name != name) {
            const std::string shown = ns.empty() ? std::string(name) : std::string(ns) + ":" + std::string(name);
            throw Malformed{fail("excel_xml_wrong_end", "</{element}> closes an element it did not open",
                                 Json{{"element", shown}})};
        }
        const Element elem = top;
        open_.pop_back();
        handler_.end_element(elem);
    }

    // One step inside an element: a tag, a comment, CDATA or a run of text.
    void content() {
        need();
        if (s_[i_] != '<') {
            text();
            return;
        }
        need(2);
        if (s_[i_ + 1] == '/') {
            close_tag();
        } else if (at("<!--")) {
            i_ += 4;
            skip_past("-->");
        } else if (at("<![CDATA[")) {
            i_ += 9;
            const std::size_t from = i_;
            skip_past("]]>");
            handler_.characters(s_.substr(from, i_ - 3 - from));
        } else if (s_[i_ + 1] == '?') {
            skip_past("?>");
        } else if (s_[i_ + 1] == '!') {
            need(9);
            malformed();
        } else {
            open_tag();
        }
    }

    // A run of text up to the next tag; a part that ends in it is cut off.
    void text() {
        const std::size_t end = s_.find('<', i_);
        if (end == std::string_view::npos) {
            i_ = s_.size();
            cut_off();
        }
        handler_.characters(decoded(end));
    }

    // The characters from here up to `end`, their entities replaced: the
    // part itself where it holds none, else a copy in buffer_. Reads up to
    // `end` and no further.
    std::string_view decoded(std::size_t end) {
        const std::string_view raw = s_.substr(i_, end - i_);
        if (raw.find('&') == std::string_view::npos) {
            i_ = end;
            return raw;
        }
        buffer_.clear();
        while (i_ < end) {
            if (s_[i_] == '&') {
                entity(buffer_, end);
            } else {
                buffer_.push_back(s_[i_++]);
            }
        }
        return buffer_;
    }

    std::string_view s_;
    Handler& handler_;
    std::size_t i_ = 0;
    std::vector<Element> open_;
    std::string buffer_;
};

template <class Handler>
void walk(std::string_view text, Handler& handler) {
    Walk<Handler>(text, handler).run();
}

}  // namespace vlx::core::xml
