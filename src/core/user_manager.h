// Who has used the program: one record per operating-system account and
// computer in "users.json", with the first and the latest start.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "core/json.h"

namespace vlx::core {

class UserManager {
public:
    explicit UserManager(std::string users_file = "users.json");

    // Reads the list; a missing file gives an empty list. A file that cannot
    // be read or parsed is kept aside as "<name>.unreadable" first.
    void load_users();
    // Writes the whole list; false when it could not.
    bool save_users();

    static std::string get_computer_name();
    static std::string get_username();
    static std::string get_full_name();

    // Finds or adds the record of this account on this computer, stamps its
    // last login and saves. Throws std::runtime_error when the list holds an
    // element it cannot compare (nothing is saved then).
    Json login_user();
    Json get_current_user();
    std::optional<long long> get_current_user_id();
    Json& get_all_users() { return users_; }

    // Local time as "YYYY-MM-DDTHH:MM:SS.ffffff" (no fraction when it is zero).
    static std::string iso_now();

private:
    std::string users_file_;
    Json users_ = Json::array();
    Json current_user_;
    std::optional<long long> current_user_id_;
};

}  // namespace vlx::core
