// The real clock and id maker operations read when nothing fixes them.
#include "core/context.h"

#include <utility>

namespace vlx::core {

const Clock& system_clock() {
    // Built on first use and never moved, so a context may keep its address for the whole run.
    static const Clock clock;
    return clock;
}

Context::Context() : Context(system_clock()) {}

Context::Context(const Clock& clock) : Context(clock, [] { return QUuid::createUuid(); }) {}

Context::Context(const Clock& clock, UuidSource uuids) : clock_(&clock), uuids_(std::move(uuids)) {}

std::string Context::new_id(std::string_view prefix) const {
    const QString stamp = now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    // Id128 writes the UUID without hyphens, so the first eight characters are all hex digits. An
    // empty prefix still leaves the leading "_" in the id.
    const QString hex = uuids_().toString(QUuid::Id128).left(8).toLower();
    std::string id(prefix);
    id += '_';
    id += stamp.toStdString();
    id += '_';
    id += hex.toStdString();
    return id;
}

std::string Context::new_uuid() const { return uuids_().toString(QUuid::WithoutBraces).toLower().toStdString(); }

const Context& system_context() {
    static const Context context;
    return context;
}

}  // namespace vlx::core
