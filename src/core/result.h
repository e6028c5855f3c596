// Refusals as data: an operation that the user's input or the stored data can
// refuse returns a value or a Failure, a translation key with named
// parameters that the page turns into text where it shows it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/json.h"

namespace vlx::core {

// What a message on a page's status line is, each kind in its own colour.
enum class MessageKind { info, warning, error, success };

// Why an operation stopped: a translation key with its parameters, and the
// English text behind it for when no translation is installed. Shown as an
// error unless the operation says it asks less of the user.
struct Failure {
    std::string key;
    Json params = Json::object();
    std::string fallback;
    MessageKind kind = MessageKind::error;
    // For a page that shows its refusals in a box the user closes: this one
    // goes on its status line instead, in the colour of `kind`.
    bool on_status_line = false;

    // The text in the current language, with "{name}" fields filled in
    // (a keyed field, below, in the current language too).
    std::string text() const;
    // The text of the field `name` as the refusal shows it: a keyed field in
    // the current language, any other as given; empty without one.
    std::string field(std::string_view name) const;
};

// A field of a refusal that is a text of its own, with fields of its own,
// translated where the refusal is shown: "the disk is full" in "Not saved:
// {e}", or the name of a set.
Json keyed_field(std::string_view key, std::string_view fallback, Json fields = Json::object());
// Another refusal as a field of this one: "Error reducing inventory: {e}"
// with the engine's own refusal in {e}, the whole worded when shown.
Json keyed_field(const Failure& refusal);

// A field of a form as a refusal names it: its label's key and English text,
// worded where the refusal is shown.
struct FieldLabel {
    std::string_view key;
    std::string_view fallback;
};
Json keyed_field(FieldLabel label);

// A field of a refusal that is a list, one item a line: each item a keyed
// field (above) or a text as given, worded where the refusal is shown. An
// empty list is an empty text.
Json keyed_lines(Json items);
// The same with `separator` between every two items ("Class, Subclass").
Json keyed_list(Json items, std::string_view separator);

// A field's text as a refusal shows it: a keyed field or a list of them in
// the current language, any other value as given.
std::string field_text(const Json& value);

// A refusal by its key, the English text behind it and its parameters.
inline Failure fail(std::string_view key, std::string_view fallback, Json params = Json::object()) {
    return Failure{std::string(key), std::move(params), std::string(fallback)};
}

// The same refusal, shown as `kind`.
inline Failure shown_as(MessageKind kind, Failure failure) {
    failure.kind = kind;
    return failure;
}

// The same refusal, said on the status line as `kind` where a page would
// otherwise show it in a box.
inline Failure on_status_line(MessageKind kind, Failure failure) {
    failure.kind = kind;
    failure.on_status_line = true;
    return failure;
}

// A failure that carries only a message of the system (a file error, say).
Failure plain_failure(std::string message);

// A value, or the Failure that refused it.
template <class T>
class Result {
public:
    Result(T value) : state_(std::move(value)) {}        // NOLINT(google-explicit-constructor)
    Result(Failure failure) : state_(std::move(failure)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<T>(state_); }
    const T& value() const& { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Failure& error() const { return std::get<Failure>(state_); }

private:
    std::variant<T, Failure> state_;
};

// Done, or refused.
template <>
class Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)), ok_(false) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const Failure& error() const { return failure_; }

private:
    Failure failure_;
    bool ok_ = true;
};

using Status = Result<void>;

}  // namespace vlx::core
