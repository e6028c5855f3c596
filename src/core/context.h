// What an operation may take from outside its form and the held sets: the
// time of the moment and fresh ids. Operations read both only from here, so
// a test fixes them in one place.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <QDateTime>
#include <QUuid>

namespace vlx::core {

// The local time of the moment.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
};
// The real clock; lives as long as the program.
const Clock& system_clock();

class Context {
public:
    // A fresh UUID each call; every id the context makes is drawn from one.
    using UuidSource = std::function<QUuid()>;

    // The system clock and random UUIDs.
    Context();
    // `clock` must outlive the context and its copies; random UUIDs unless
    // given.
    explicit Context(const Clock& clock);
    Context(const Clock& clock, UuidSource uuids);

    const Clock& clock() const { return *clock_; }
    QDateTime now() const { return clock_->now(); }
    // prefix + "_" + now as "yyyyMMdd_HHmmss" + "_" + the first 8 lower-case
    // hex digits of a fresh UUID; prefix length + 25 characters.
    std::string new_id(std::string_view prefix = {}) const;
    // A fresh UUID as 36 lower-case characters without braces.
    std::string new_uuid() const;

private:
    const Clock* clock_;
    UuidSource uuids_;
};

// The system clock with random UUIDs, shared by whoever has no other.
const Context& system_context();

}  // namespace vlx::core
