// Writers for the two textual forms of our JSON documents and the small
// field accessors every page uses.
#include "core/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>
#include <vector>

namespace vlx::core {
namespace {

// Whether the byte is written as it is inside a quoted text.
constexpr bool plain_byte(unsigned char c) { return c >= 0x20 && c != '"' && c != '\\'; }

// Plain bytes are gathered into runs and appended together; a byte that needs escaping first
// flushes the run before it, then starts a new run after itself. Bytes from 0x80 up count as
// plain, so UTF-8 text is written unchanged.
void append_escaped(std::string& out, std::string_view s) {
    out.push_back('"');
    std::size_t run = 0;  // start of the bytes not yet written
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (plain_byte(c)) continue;
        out.append(s, run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default: {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            }
        }
    }
    out.append(s, run, s.size() - run);
    out.push_back('"');
}

// The longest 64-bit values, signed or unsigned, take 20 characters, so the buffer always suffices
// and the error code can be ignored.
template <class Int>
void append_int(std::string& out, Int v) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    out.append(buf, end);
}

// format_float into `out` (at least FLOAT_CHARS bytes); the bytes written.
constexpr std::size_t FLOAT_CHARS = 48;
// Writes no closing NUL, so callers must use the returned length. The value is split into a sign,
// bare digits and an exponent, and the exponent picks one of three layouts: 1234.5 gives digits
// "12345" with exponent 3 and comes out as "1234.5".
std::size_t float_chars(char* out, double value) {
    char* at = out;
    const auto put = [&at](std::string_view text) {
        for (const char c : text) *at++ = c;
    };
    // JSON has no way to write infinity or NaN, so they are stored as null and do not come back as
    // numbers.
    if (!std::isfinite(value)) {
        put("null");
        return 4;
    }
    // Shortest round-trip digits in scientific form, then laid out as a
    // decimal when the exponent is moderate.
    char buf[40];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    (void)ec;
    std::string_view sci(buf, static_cast<std::size_t>(end - buf));
    const auto epos = sci.find('e');
    std::string_view mantissa = sci.substr(0, epos);
    int exponent = 0;
    const std::string_view exp_text = sci.substr(epos + 1);
    // from_chars takes a minus sign but no plus.
    std::from_chars(exp_text.data() + (exp_text.front() == '+' ? 1 : 0), exp_text.data() + exp_text.size(),
                    exponent);
    // The sign is written first and taken off, so the layouts below deal with digits alone.
    // Negative zero keeps its sign and comes out as "-0.0".
    if (!mantissa.empty() && mantissa.front() == '-') {
        *at++ = '-';
        mantissa.remove_prefix(1);
    }
    char digit_buf[24] = {};
    std::size_t count = 0;
    for (const char c : mantissa)
        if (c != '.') digit_buf[count++] = c;
    const std::string_view digits(digit_buf, count);

    // Very small and very large values keep an exponent of at least two digits: 0.000015 becomes
    // "1.5e-05" and 1e16 becomes "1e+16", while 0.0001 and 1e15 are still written as decimals.
    if (exponent < -4 || exponent >= 16) {
        *at++ = digits[0];
        if (digits.size() > 1) {
            *at++ = '.';
            put(digits.substr(1));
        }
        char ebuf[16];
        const int n = std::snprintf(ebuf, sizeof ebuf, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        put(std::string_view(ebuf, static_cast<std::size_t>(n)));
        return static_cast<std::size_t>(at - out);
    }
    // For 0.00125 the digits are "125" and the exponent is -3, so two zeros follow the point
    // before the digits.
    if (exponent < 0) {
        put("0.");
        for (int i = 0; i < -exponent - 1; ++i) *at++ = '0';
        put(digits);
        return static_cast<std::size_t>(at - out);
    }
    const auto int_len = static_cast<std::size_t>(exponent) + 1;
    // For 1200 the digits are "12" and int_len is 4, so two zeros fill it up to "1200.0". The ".0"
    // makes the number read back as a float and not as an integer.
    if (digits.size() <= int_len) {
        put(digits);
        for (std::size_t i = digits.size(); i < int_len; ++i) *at++ = '0';
        put(".0");
    } else {
        put(digits.substr(0, int_len));
        *at++ = '.';
        put(digits.substr(int_len));
    }
    return static_cast<std::size_t>(at - out);
}

void append_float(std::string& out, double v) {
    char buf[FLOAT_CHARS];
    out.append(buf, float_chars(buf, v));
}

// Writes on one line, with a space after each comma and colon between members. It calls itself
// once per level of nesting, so the depth of the value decides how much stack it takes.
void write_compact(std::string& out, const Json& v) {
    switch (v.type()) {
        case Json::value_t::object: {
            out.push_back('{');
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out += ", ";
                first = false;
                append_escaped(out, it.key());
                out += ": ";
                write_compact(out, it.value());
            }
            out.push_back('}');
            break;
        }
        case Json::value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& item : v) {
                if (!first) out += ", ";
                first = false;
                write_compact(out, item);
            }
            out.push_back(']');
            break;
        }
        case Json::value_t::string: append_escaped(out, v.get_ref<const std::string&>()); break;
        case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
        case Json::value_t::number_integer: append_int(out, v.get<std::int64_t>()); break;
        case Json::value_t::number_unsigned: append_int(out, v.get<std::uint64_t>()); break;
        case Json::value_t::number_float: append_float(out, v.get<double>()); break;
        // A binary value has no JSON text form and is written as null, so its bytes are not kept.
        case Json::value_t::null:
        case Json::value_t::discarded:
        case Json::value_t::binary: out += "null"; break;
    }
}

// Starts at the current position and writes no indentation before the value itself. `depth` is the
// level of the line the value starts on: members go one level deeper, and the closing bracket
// returns to `depth`.
void write_indented(std::string& out, const Json& v, int depth) {
    auto newline = [&](int d) {
        out.push_back('\n');
        out.append(static_cast<std::size_t>(d) * 2, ' ');
    };
    switch (v.type()) {
        case Json::value_t::object: {
            // Without this an empty map would be spread over two lines, since the closing bracket
            // gets a line of its own.
            if (v.empty()) { out += "{}"; break; }
            out.push_back('{');
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out.push_back(',');
                first = false;
                newline(depth + 1);
                append_escaped(out, it.key());
                out += ": ";
                write_indented(out, it.value(), depth + 1);
            }
            newline(depth);
            out.push_back('}');
            break;
        }
        case Json::value_t::array: {
            if (v.empty()) { out += "[]"; break; }
            out.push_back('[');
            bool first = true;
            for (const auto& item : v) {
                if (!first) out.push_back(',');
                first = false;
                newline(depth + 1);
                write_indented(out, item, depth + 1);
            }
            newline(depth);
            out.push_back(']');
            break;
        }
        // Scalars go through the compact writer, so numbers and texts read the same in both forms.
        default: write_compact(out, v);
    }
}

}  // namespace

std::string format_float(double value) {
    char buf[FLOAT_CHARS];
    return std::string(buf, float_chars(buf, value));
}

std::string to_stored_text(const Json& value) {
    std::string out;
    out.reserve(256);
    write_compact(out, value);
    return out;
}

std::string to_indented_text(const Json& value) {
    std::string out;
    out.reserve(256);
    write_indented(out, value, 0);
    return out;
}

// Counts brackets in the raw text, so a text nested too deeply can be turned down before any value
// is built from it. Brackets inside quoted texts do not count. It does not check that brackets
// match or that the text is valid JSON. With a limit of 2, "[[1]]" passes and "[[[" is stopped at
// its third bracket.
bool nested_deeper_than(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Skipping the next character keeps an escaped quote from ending the text early, which
            // would make brackets after it count as nesting.
            if (c == '\\')
                ++i;  // the escaped character, whatever it is
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The depth is unsigned, so a stray closing bracket at depth 0 must not reach this
            // line, or the count would wrap round to a huge number.
            --depth;
        }
    }
    return false;
}

// The same measure for a value already built: a scalar has no depth and the outermost container
// counts as 1. The list of pending containers stands in for recursion, so a very deep value cannot
// exhaust the call stack.
bool value_nested_deeper_than(const Json& value, std::size_t limit) {
    if (!value.is_structured()) return false;
    // The containers still to look into, with their depth.
    std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 1}};
    while (!pending.empty()) {
        // This has to be a copy: the entry is popped next, and the additions below may move the
        // vector's storage.
        const auto [container, depth] = pending.back();
        pending.pop_back();
        if (depth > limit) return true;
        for (const auto& child : *container)
            if (child.is_structured()) pending.emplace_back(&child, depth + 1);
    }
    return false;
}

// Gives nothing both for text nested too deeply and for text that is not valid JSON, the empty
// text included; callers cannot tell these apart. A parsed JSON null is a value, not a failure.
std::optional<Json> parse_json(std::string_view text) {
    if (nested_deeper_than(text)) return std::nullopt;
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

namespace {

// The parser's events, kept only as far as the keys of each open map and
// the place in each open list.
class RepeatedKeyWalk {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(number_integer_t) { return value(); }
    bool number_unsigned(number_unsigned_t) { return value(); }
    bool number_float(number_float_t, const string_t&) { return value(); }
    bool string(string_t&) { return value(); }
    bool binary(binary_t&) { return value(); }
    bool start_object(std::size_t) {
        // Must come before the new entry is pushed, so that the map counts as a value of the list
        // around it.
        value();
        open_.emplace_back().map = true;
        return true;
    }
    bool end_object() {
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        value();
        open_.emplace_back();
        return true;
    }
    bool end_array() {
        open_.pop_back();
        return true;
    }
    // Each open map has its own set of keys, so the same name in a nested or neighbouring map is
    // no repeat. For {"a":[{"b":1},{"b":1,"b":2}]} the answer is "a" > [1] > "b", list places
    // counting from 0. Returning false ends the parse.
    bool key(string_t& name) {
        Open& map = open_.back();
        if (!map.keys.insert(name).second) {
            repeated_ = path() + (open_.size() > 1 ? " > " : "") + quoted(name);
            return false;  // the first is enough
        }
        map.key = name;
        return true;
    }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception&) {
        // Stops at the first syntax error, so a repeated key after it goes unseen.
        return false;
    }

    // Moves the answer out, so it is to be asked for once, after the parse.
    std::optional<std::string> repeated() { return std::move(repeated_); }

private:
    struct Open {
        bool map = false;
        std::unordered_set<std::string> keys;
        std::string key;     // of the map's value being read
        std::size_t place = 0;  // one past the list's value being read
    };

    static std::string quoted(const std::string& name) { return "\"" + name + "\""; }

    // A value begins: in a list, at the next place.
    bool value() {
        // Runs as the value begins, so `place` is already one ahead while the value is read;
        // path() takes the one off again.
        if (!open_.empty() && !open_.back().map) ++open_.back().place;
        return true;
    }

    // Where the innermost open map stands.
    std::string path() const {
        // Stops short of the last entry, the map holding the repeated key, because key() adds that
        // name itself. At the top level the result is therefore empty.
        std::string out;
        for (std::size_t i = 0; i + 1 < open_.size(); ++i) {
            if (!out.empty()) out += " > ";
            out += open_[i].map ? quoted(open_[i].key) : "[" + std::to_string(open_[i].place - 1) + "]";
        }
        return out;
    }

    // One entry for each container still open, outermost first; the start events push and the end
    // events pop, so back() is the innermost.
    std::vector<Open> open_;
    std::optional<std::string> repeated_;
};

}  // namespace

// The parser's own result is not used, since it is false both for a repeated key and for broken
// text. An empty answer therefore does not prove the text valid.
std::optional<std::string> first_repeated_key(std::string_view text) {
    RepeatedKeyWalk walk;
    Json::sax_parse(text.begin(), text.end(), &walk);
    return walk.repeated();
}

// A missing key and a null both give the fallback, but an empty text is returned as it is. Other
// values come in their stored form, such as "true" or "12.0".
std::string text_of(const Json& record, std::string_view key, std::string_view fallback) {
    if (!record.is_object()) return std::string(fallback);
    auto it = record.find(key);
    if (it == record.end() || it->is_null()) return std::string(fallback);
    if (it->is_string()) return it->get<std::string>();
    return to_stored_text(*it);
}

// Accepts a number, or a text that is wholly a number once blanks around it are trimmed: " +12.5 "
// gives 12.5, while "12,5", "12 kg" and an empty text give nothing. Booleans are not taken as
// numbers.
std::optional<double> number_of(const Json& value) {
    double d = 0.0;
    if (value.is_number()) {
        d = value.get<double>();
    } else if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        auto b = s.find_first_not_of(" \t\r\n");
        auto e = s.find_last_not_of(" \t\r\n");
        if (b == std::string::npos) return std::nullopt;
        std::string_view t(s.data() + b, e - b + 1);
        // from_chars takes no leading plus, so it is removed here.
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
        if (ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // from_chars also reads words such as "inf" and "nan", which are turned away here.
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// The fallback also covers a field that is there but holds no usable number, so the caller cannot
// tell that from a missing one.
double number_field(const Json& record, std::string_view key, double fallback) {
    if (!record.is_object()) return fallback;
    auto it = record.find(key);
    if (it == record.end()) return fallback;
    return number_of(*it).value_or(fallback);
}

// The order of `keys` sets the preference. Null counts as absent, but an empty text, zero or false
// is present and ends the search. The pointer leads into `record` and lasts no longer than the
// member does.
const Json* first_present(const Json& record, std::initializer_list<std::string_view> keys) {
    if (!record.is_object()) return nullptr;
    for (auto key : keys) {
        auto it = record.find(key);
        if (it != record.end() && !it->is_null()) return &*it;
    }
    return nullptr;
}

// The index holds pointers to the members, not copies, so `set` must outlive it and must not gain
// or lose members while it is in use. Anything but a map gives an empty index.
MemberIndex index_members(const Json& set) {
    MemberIndex index;
    if (!set.is_object()) return index;
    index.reserve(set.size());
    for (const auto& [key, member] : set.items()) index.emplace(key, &member);
    return index;
}

const Json* member_of(const MemberIndex& index, std::string_view key) {
    const auto it = index.find(key);
    return it == index.end() ? nullptr : it->second;
}

// `place` counts from 0 in the map's own order and must be below its size, which is not checked
// here. Adding or removing members can leave the returned reference dangling.
Member& member_at(Json& map, std::size_t place) {
    return *(map.get_ref<Json::object_t&>().begin() + static_cast<std::ptrdiff_t>(place));
}

const Member& member_at(const Json& map, std::size_t place) {
    return *(map.get_ref<const Json::object_t&>().begin() + static_cast<std::ptrdiff_t>(place));
}

// A text is judged by being empty or not, so "0" and "false" both count as true. Empty maps and
// lists count as false.
bool truthy(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return false;
        case Json::value_t::boolean: return v.get<bool>();
        case Json::value_t::string: return !v.get_ref<const std::string&>().empty();
        case Json::value_t::number_integer: return v.get<std::int64_t>() != 0;
        case Json::value_t::number_unsigned: return v.get<std::uint64_t>() != 0;
        // Both 0.0 and -0.0 are false; NaN is not zero and so counts as true.
        case Json::value_t::number_float: return std::fpclassify(v.get<double>()) != FP_ZERO;
        case Json::value_t::object:
        case Json::value_t::array: return !v.empty();
        default: return false;
    }
}

// Unlike text_of it has no fallback, so null comes out as the word "null".
std::string value_text(const Json& v) { return v.is_string() ? v.get<std::string>() : to_stored_text(v); }

}  // namespace vlx::core
