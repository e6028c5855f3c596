// The module lock of the accounting page and its password. The password is
// a setting of the installation ("config.ini", section SECURITY, key
// accounting_password), kept only as a salted PBKDF2-SHA256 hash. While none
// is set, any entry unlocks; a value that is there but no hash of ours
// unlocks nothing (fail closed) until an administrator sets a new one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace vlx::accounting::lock {

inline constexpr std::string_view SECTION = "SECURITY";
inline constexpr std::string_view KEY = "accounting_password";

// What the configuration holds for the password; nothing when no value (or
// an empty one) is stored.
std::optional<std::string> stored_password();

// Whether `entry` opens the module against the stored value.
bool accepts(std::string_view entry, const std::optional<std::string>& stored);

// A new password typed twice: its hash, or nothing when both entries are
// empty (the password is cleared). Entries that differ are refused.
core::Result<std::optional<std::string>> new_password(std::string_view first, std::string_view second);

// Writes the hash (or removes the key, for nothing) and saves the
// configuration; on a failed write the configuration in memory is put back.
core::Status store_password(const std::optional<std::string>& hash);

// Locked or not. Built locked; the page opens it when it builds its
// interface, and only an accepted entry opens it again after lock().
class ModuleLock {
public:
    bool is_unlocked() const { return unlocked_; }
    void open() { unlocked_ = true; }
    void lock() { unlocked_ = false; }
    // Opens the lock when `entry` is accepted; returns whether it did.
    bool try_unlock(std::string_view entry, const std::optional<std::string>& stored);

private:
    bool unlocked_ = false;
};

}  // namespace vlx::accounting::lock
