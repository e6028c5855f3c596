// The number dialog's rule, shared by every implementation of the dialogs:
// an answer that is no number, reads two ways, is too large to store or lies
// below the minimum is refused and the question asked again.
#include <gtest/gtest.h>

#include "support/fake_dialogs.h"
#include "ui/dialogs.h"

namespace {

TEST(NumberDialog, RefusesWhatIsNoNumberOrBelowTheMinimum) {
    struct Case {
        const char* answer;
        std::optional<double> minimum;
        bool taken;
    };
    const Case cases[] = {
            {"-5", 0.01, false}, {"0", 0.01, false},  {"0.005", 0.01, false}, {"0.01", 0.01, true},
            {"12,50", 0.01, true}, {"abc", std::nullopt, false}, {"-5", std::nullopt, true}, {"", std::nullopt, false},
            {"2,350", std::nullopt, false}, {"10000000000000", std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!vlx::ui::number_refusal(c.answer, c.minimum).has_value(), c.taken) << c.answer;
}

TEST(NumberDialog, AsksAgainUntilTakenOrCancelled) {
    vlx::test::FakeDialogs fake;
    vlx::ui::Dialogs& dialogs = fake;
    fake.text_answers = {QString("-5"), QString("x"), QString("2.5")};
    const auto taken = dialogs.ask_number("t", "p", 0.01);
    ASSERT_TRUE(taken);
    EXPECT_DOUBLE_EQ(*taken, 2.5);
    EXPECT_EQ(fake.count("error"), 2u);
    EXPECT_EQ(fake.count("text"), 3u);

    fake.text_answers = {QString("0")};  // then the queue is empty: cancel
    EXPECT_FALSE(dialogs.ask_number("t", "p", 0.01));
}

}  // namespace
