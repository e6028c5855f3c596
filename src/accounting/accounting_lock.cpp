/*
 * Keeps an optional module password as a hash in the configuration and opens a ModuleLock when an
 * entry matches it. new_password makes the value that store_password writes, and accepts takes the
 * form stored_password returns; in all of them nullopt means that no password is set.
 */
#include "accounting/accounting_lock.h"

#include "core/config_manager.h"
#include "system/logovi.h"

namespace vlx::accounting::lock {

namespace hes = vlx::system::logovi::lozinka;

std::optional<std::string> stored_password() {
    auto value = core::get_config().get(std::string(SECTION), std::string(KEY));
    if (!value || value->empty()) return std::nullopt;
    return value;
}

bool accepts(std::string_view entry, const std::optional<std::string>& stored) {
    if (!stored) return true;
    return hes::odgovara_hesu(entry, *stored);
}

core::Result<std::optional<std::string>> new_password(std::string_view first, std::string_view second) {
    if (!hes::isto_u_konstantnom_vremenu(first, second))
        return core::Failure{"sifre_se_ne_poklapaju", Json::object(), "The two entries differ"};
    // Two empty entries ask for no password, so nothing is hashed.
    if (first.empty()) return std::optional<std::string>();
    return std::optional<std::string>(hes::napravi_hes(first));
}

core::Status store_password(const std::optional<std::string>& hash) {
    auto& config = core::get_config();
    const std::string section(SECTION), key(KEY);
    // Kept to undo the change in memory when saving fails; otherwise the running program would
    // hold a password reported as not saved.
    const std::optional<std::string> before = config.get(section, key);
    if (hash)
        config.set(section, key, *hash);
    else
        config.remove(section, key);
    if (config.save_config()) return {};
    if (before)
        config.set(section, key, *before);
    else
        config.remove(section, key);
    return core::Failure{"greska_pri_cuvanju_sifre", Json::object(), "The password could not be saved"};
}

bool ModuleLock::try_unlock(std::string_view entry, const std::optional<std::string>& stored) {
    if (!accepts(entry, stored)) return false;
    unlocked_ = true;
    return true;
}

}  // namespace vlx::accounting::lock
