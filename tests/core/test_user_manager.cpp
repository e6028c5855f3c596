// "users.json": one record per account and computer, logins stamped, and an
// unreadable file kept rather than overwritten.
#include <regex>

#include <gtest/gtest.h>

#include "core/user_manager.h"
#include "support/workdir.h"

using vlx::Json;
using vlx::core::UserManager;

namespace {
// Runs logins against a users.json in the test's work directory and checks both the returned
// record and the text on disk. A login stamps the record that matches this account and computer,
// or appends one with the next id; text that cannot be used either moves aside or stops the login.
class UserManagerTest : public vlx::test::WorkdirTest {};
// The fraction is either absent or six digits long, and regex_match needs the whole text to fit,
// so a stamp ending in a zone letter would fail.
const std::regex kIso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?)");
}  // namespace

TEST_F(UserManagerTest, FirstLoginAddsRecordSecondStampsIt) {
    qputenv("USERNAME", "Ana Anić");
    UserManager first;
    const Json user = first.login_user();
    EXPECT_EQ(user["id"], 1);
    EXPECT_EQ(user["username"], UserManager::get_username());
    EXPECT_EQ(user["full_name"], "Ana Anić");
    EXPECT_EQ(user["computer_name"], UserManager::get_computer_name());
    EXPECT_TRUE(std::regex_match(user["created_at"].get<std::string>(), kIso));
    EXPECT_TRUE(std::regex_match(user["last_login"].get<std::string>(), kIso));
    std::vector<std::string> keys;
    for (auto it = user.begin(); it != user.end(); ++it) keys.push_back(it.key());
    // The comparison covers order as well as names, so the record must keep insertion order;
    // sorted keys would begin with computer_name.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "username", "full_name", "computer_name", "created_at", "last_login"}));

    const std::string text = workdir_->read("users.json");
    EXPECT_EQ(text.rfind("[\n  {\n    \"id\": 1,", 0), 0u) << text;
    EXPECT_NE(text.find("Ana Anić"), std::string::npos);  // not escaped
    EXPECT_NE(text.back(), '\n');

    // A changed USERNAME must neither prevent the match nor replace the stored full_name.
    qputenv("USERNAME", "Someone Else");
    UserManager second;
    const Json again = second.login_user();
    EXPECT_EQ(second.get_all_users().size(), 1u);
    EXPECT_EQ(again["full_name"], "Ana Anić");
    // Stamps of this layout sort as text in time order; equal is allowed, as both logins may fall
    // in one instant.
    EXPECT_GE(again["last_login"].get<std::string>(), user["last_login"].get<std::string>());
    qunsetenv("USERNAME");
}

TEST_F(UserManagerTest, OtherComputerGetsItsOwnRecord) {
    // The account matches but the computer does not, so the login adds id 2.
    workdir_->write("users.json", R"([{"id": 1, "username": ")" + UserManager::get_username() +
                                      R"(", "full_name": "", "computer_name": "other-host", "created_at": "x", "last_login": "x"}])");
    UserManager users;
    EXPECT_EQ(users.login_user()["id"], 2);
    EXPECT_EQ(users.get_all_users().size(), 2u);
}

TEST_F(UserManagerTest, UnreadableFileIsKeptAside) {
    workdir_->write("users.json", "[{\"id\": 1, broken");
    UserManager users;
    EXPECT_TRUE(users.get_all_users().empty());
    EXPECT_EQ(workdir_->read("users.json.unreadable"), "[{\"id\": 1, broken");
    users.login_user();
    EXPECT_EQ(users.get_all_users().size(), 1u);
}

TEST_F(UserManagerTest, RecordsThatCannotBeComparedStopTheLogin) {
    // These texts parse as JSON, so they are not set aside; the last has the right username but no
    // computer_name to compare.
    const std::vector<std::string> bad = {
        R"({"not": "a list"})",
        R"([{"id": 1}])",
        R"(["text"])",
        R"([{"id": 1, "username": ")" + UserManager::get_username() + R"("}])",
    };
    for (const auto& text : bad) {
        workdir_->write("users.json", text);
        UserManager users;
        EXPECT_THROW(users.login_user(), std::runtime_error) << text;
        EXPECT_EQ(workdir_->read("users.json"), text);
    }
}
