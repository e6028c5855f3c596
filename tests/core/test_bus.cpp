// The event bus: delivery order, failures that do not reach the publisher,
// and removal by token.
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "core/bus.h"

using vlx::Json;
using vlx::core::EventBus;
using vlx::core::EventTypes;

TEST(EventBus, DeliversInOrderAndSurvivesFailingCallbacks) {
    EventBus bus;
    std::vector<std::string> calls;
    // Records its call before throwing, so the list shows that it ran and came first.
    bus.subscribe(EventTypes::STOCK_CHANGED, [&](const Json&) {
        calls.push_back("first");
        throw std::runtime_error("boom");
    });
    bus.subscribe(EventTypes::STOCK_CHANGED, [&](const Json& p) { calls.push_back("second:" + p.dump()); });
    testing::internal::CaptureStderr();
    // The count is 2, so the callback that threw is counted as well.
    EXPECT_EQ(bus.publish(EventTypes::STOCK_CHANGED, Json{{"code", "000001"}}), 2u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", R"(second:{"code":"000001"})"}));
    EXPECT_NE(err.find("Error in event callback for stock.changed: boom"), std::string::npos) << err;
}

// Each subscribe call gives its own token, even for an equal callback, and a token removes one
// subscription. The shared counter shows it: two runs from the first publish, then one more, 2 + 1
// = 3.
TEST(EventBus, SameCallbackTwiceNeedsTwoUnsubscribes) {
    EventBus bus;
    int runs = 0;
    auto cb = [&](const Json&) { ++runs; };
    const auto a = bus.subscribe("x", cb);
    const auto b = bus.subscribe("x", cb);
    bus.publish("x");
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(bus.unsubscribe("x", a));
    bus.publish("x");
    EXPECT_EQ(runs, 3);
    EXPECT_TRUE(bus.unsubscribe("x", b));
    // A token already used returns false and removes nothing.
    EXPECT_FALSE(bus.unsubscribe("x", b));
    EXPECT_EQ(bus.publish("x"), 0u);
    EXPECT_EQ(bus.publish("never.subscribed"), 0u);
    bus.subscribe("y", cb);
    bus.clear();
    EXPECT_EQ(bus.publish("y"), 0u);
    // Still 3: clear dropped the subscription to "y" before its publish, so the callback did not
    // run again.
    EXPECT_EQ(runs, 3);
}
