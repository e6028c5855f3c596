// A publish-and-subscribe registry for named events. Nothing in the program
// publishes or subscribes yet; it is the seam for pages that will.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace vlx::core {

struct EventTypes {
    static constexpr std::string_view STOCK_CHANGED = "stock.changed";
    static constexpr std::string_view PRODUCT_ADDED = "product.added";
    static constexpr std::string_view PRODUCT_DELETED = "product.deleted";
    static constexpr std::string_view BOM_CHANGED = "bom.changed";
    static constexpr std::string_view WORK_ORDER_COMPLETED = "work_order.completed";
    static constexpr std::string_view INVOICE_CREATED = "invoice.created";
    static constexpr std::string_view DATA_MIGRATED = "data.migrated";
    static constexpr std::string_view REFRESH_ALL = "refresh.all";
};

class EventBus {
public:
    using Callback = std::function<void(const Json& payload)>;
    // Identifies one subscription; the same callback subscribed twice gets
    // two tokens and runs twice.
    using Token = std::uint64_t;

    Token subscribe(std::string_view event_type, Callback callback);
    // Removes one subscription; false when the token is not subscribed to
    // that type. A list that becomes empty stays.
    bool unsubscribe(std::string_view event_type, Token token);
    // Calls each subscriber in order; a failing callback is logged and the
    // next one runs. Returns how many were called.
    std::size_t publish(std::string_view event_type, const Json& payload = Json());
    void clear();

private:
    struct Subscription {
        Token token;
        Callback callback;
    };
    std::map<std::string, std::vector<Subscription>, std::less<>> subscribers_;
    Token next_token_ = 1;
};

// The one bus of the process.
EventBus& events();

}  // namespace vlx::core
