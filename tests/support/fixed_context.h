// A context for tests: a clock that stands still and ids counted from one
// (or given), so what an operation stores of the time and its ids is known
// before it runs.
#pragma once

#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QUuid>

#include "core/context.h"

namespace vlx::test {

class FixedClock : public core::Clock {
public:
    explicit FixedClock(QDateTime at = QDateTime(QDate(2024, 6, 15), QTime(10, 30, 0))) : at_(std::move(at)) {}
    QDateTime now() const override { return at_; }
    void set(QDateTime at) { at_ = std::move(at); }

private:
    QDateTime at_;
};

// The n-th fresh UUID of a FixedContext: n in its first 32 bits, zeros
// after, so an id made from it ends in n as 8 hex digits.
inline QUuid counted_uuid(unsigned n) { return QUuid(n, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }

// At 15 June 2024 10:30:00 unless told otherwise; its first new_id("MAT")
// is "MAT_20240615_103000_00000001", its first new_uuid
// "00000001-0000-0000-0000-000000000000".
class FixedContext {
public:
    explicit FixedContext(QDateTime at = QDateTime(QDate(2024, 6, 15), QTime(10, 30, 0)))
        : clock_(std::move(at)), ids_(std::make_shared<Ids>()),
          context_(clock_, [ids = ids_] { return ids->next(); }) {}
    FixedContext(const FixedContext&) = delete;
    FixedContext& operator=(const FixedContext&) = delete;

    const core::Context& context() const { return context_; }
    operator const core::Context&() const { return context_; }
    void set_time(QDateTime at) { clock_.set(std::move(at)); }
    // These UUIDs come next, in order; counting goes on after them.
    void give(const std::vector<QUuid>& next) { ids_->given.insert(ids_->given.end(), next.begin(), next.end()); }

private:
    struct Ids {
        unsigned counted = 0;
        std::deque<QUuid> given;
        QUuid next() {
            if (given.empty()) return counted_uuid(++counted);
            const QUuid id = given.front();
            given.pop_front();
            return id;
        }
    };
    FixedClock clock_;
    std::shared_ptr<Ids> ids_;
    core::Context context_;
};

}  // namespace vlx::test
