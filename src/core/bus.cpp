/*
 * Keeps lists of callbacks by event name and runs them, within the publish call itself, in the
 * order they subscribed. A subscription is found again by its event name and its token together,
 * and tokens come from one counter shared by all names. The map, the lists and the counter carry
 * no lock, so calls must not overlap between threads.
 */
#include "core/bus.h"

#include <exception>

#include "core/app_logger.h"
#include "core/text.h"

namespace vlx::core {

EventBus::Token EventBus::subscribe(std::string_view event_type, Callback callback) {
    auto it = subscribers_.find(event_type);
    if (it == subscribers_.end()) it = subscribers_.emplace(std::string(event_type), std::vector<Subscription>{}).first;
    const Token token = next_token_++;
    it->second.push_back({token, std::move(callback)});
    qCDebug(vlx_log).noquote() << "Subscribed to" << to_qstring(event_type);
    return token;
}

bool EventBus::unsubscribe(std::string_view event_type, Token token) {
    auto it = subscribers_.find(event_type);
    if (it == subscribers_.end()) return false;
    auto& list = it->second;
    for (auto s = list.begin(); s != list.end(); ++s) {
        if (s->token == token) {
            list.erase(s);
            qCDebug(vlx_log).noquote() << "Unsubscribed from" << QString::fromStdString(it->first);
            return true;
        }
    }
    return false;
}

std::size_t EventBus::publish(std::string_view event_type, const Json& payload) {
    auto it = subscribers_.find(event_type);
    if (it == subscribers_.end()) return 0;
    // A copy, so a callback may subscribe or unsubscribe while we deliver.
    const auto list = it->second;
    // Copied like the list, since a callback that calls clear() would take the map's key away
    // while the messages still need it.
    const QString type = QString::fromStdString(it->first);
    for (const auto& s : list) {
        try {
            s.callback(payload);
        } catch (const std::exception& e) {
            qCCritical(vlx_log).noquote() << "Error in event callback for " + type + ": " + QString::fromUtf8(e.what());
        } catch (...) {
            qCCritical(vlx_log).noquote() << "Error in event callback for " + type + ": unknown error";
        }
    }
    qCDebug(vlx_log).noquote() << "Published " + type + " to " + QString::number(list.size()) + " subscribers";
    // Callbacks that threw are counted too.
    return list.size();
}

// The token counter goes on, so a token from before never matches a later subscription.
void EventBus::clear() { subscribers_.clear(); }

EventBus& events() {
    static EventBus bus;
    return bus;
}

}  // namespace vlx::core
