/*
 * Keeps the user list in memory as JSON and mirrors it to one file. The constructor loads the
 * list, login_user finds or appends the record for this account and computer, remembers it as
 * current and writes the whole list back. The current-user getters log in on first use, so a plain
 * read can change the file. The current user is a copy, so later edits through get_all_users do
 * not reach it until the next login.
 */
#include "core/user_manager.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>

#include <QFile>
#include <QSysInfo>

#include "core/app_logger.h"
#include "core/atomic_file.h"

#if defined(Q_OS_UNIX)
#include <pwd.h>
#include <unistd.h>
#endif

namespace vlx::core {

UserManager::UserManager(std::string users_file) : users_file_(std::move(users_file)) { load_users(); }

void UserManager::load_users() {
    // The list is emptied first, so a missing or unreadable file leaves an empty array and not the
    // records of an earlier load.
    users_ = Json::array();
    QFile file(QString::fromStdString(users_file_));
    if (!file.exists()) return;
    std::optional<Json> parsed;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        file.close();
        parsed = parse_json(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    // Any JSON that parses is accepted here, even an object; login_user is where a value that is
    // not an array is refused.
    if (parsed) {
        users_ = std::move(*parsed);
        return;
    }
    // Keep the old records rather than letting the next login overwrite them.
    const QString aside = QString::fromStdString(users_file_ + ".unreadable");
    // QFile::rename does not overwrite an existing file, so an earlier copy set aside has to go
    // first. Only the latest unreadable file is kept.
    QFile::remove(aside);
    if (QFile::rename(QString::fromStdString(users_file_), aside))
        qCWarning(lcCore).noquote().nospace()
                << "Unreadable " << QString::fromStdString(users_file_) << " kept as " << aside;
}

bool UserManager::save_users() {
    if (const auto error = write_file_atomically(QString::fromStdString(users_file_), to_indented_text(users_))) {
        std::cout << "Greška pri čuvanju korisnika: " << *error << std::endl;
        return false;
    }
    return true;
}

std::string UserManager::get_computer_name() {
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? "Unknown" : host.toStdString();
}

std::string UserManager::get_username() {
#if defined(Q_OS_UNIX)
    // The account database is asked for the effective user before getlogin, which needs a login
    // session and can give null without one. Both pointers belong to the C library, and the return
    // copies the text out.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
    if (const char* login = getlogin(); login && *login) return login;
#else
    if (const QByteArray name = qgetenv("USERNAME"); !name.isEmpty()) return name.toStdString();
#endif
    return "Unknown";
}

std::string UserManager::get_full_name() {
    if (const QByteArray v = qgetenv("USERNAME"); !v.isEmpty()) return v.toStdString();
    if (const QByteArray v = qgetenv("USER"); !v.isEmpty()) return v.toStdString();
    return {};
}

std::string UserManager::iso_now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    // The fraction comes from the same clock reading as the seconds. A count of 1500000250
    // microseconds leaves 250, which is padded to six digits as ".000250"; without the padding it
    // would read as a quarter of a second.
    const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000;
    std::tm local{};
#if defined(Q_OS_WIN)
    localtime_s(&local, &secs);
#else
    localtime_r(&secs, &local);
#endif
    char buf[48];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
    std::string out(buf);
    if (micros != 0) {
        std::snprintf(buf, sizeof buf, ".%06lld", static_cast<long long>(micros));
        out += buf;
    }
    return out;
}

Json UserManager::login_user() {
    const std::string username = get_username();
    const std::string full_name = get_full_name();
    const std::string computer = get_computer_name();
    if (!users_.is_array()) throw std::runtime_error("users.json does not hold a list of users");

    Json* match = nullptr;
    for (auto& user : users_) {
        if (!user.is_object() || !user.contains("username"))
            throw std::runtime_error("users.json holds a record without a username");
        // Records of other accounts are passed over before computer_name is asked for, so only a
        // record with this username must have one. Records after the match are not examined.
        if (user["username"] != username) continue;
        if (!user.contains("computer_name"))
            throw std::runtime_error("users.json holds a record without a computer_name");
        if (user["computer_name"] == computer) {
            match = &user;
            break;
        }
    }
    if (match) {
        (*match)["last_login"] = iso_now();
    } else {
        Json user = Json::object();
        // The id is taken before the append: with two records in the list the new one gets 3.
        user["id"] = static_cast<long long>(users_.size()) + 1;
        user["username"] = username;
        user["full_name"] = full_name;
        user["computer_name"] = computer;
        user["created_at"] = iso_now();
        user["last_login"] = iso_now();
        users_.push_back(std::move(user));
        // The pointer is taken after push_back, since growing the array may move its elements.
        match = &users_.back();
    }
    current_user_ = *match;
    // A record without an id gives 0, which still counts as set, so get_current_user_id does not
    // log in again.
    current_user_id_ = match->value("id", 0LL);
    save_users();
    return current_user_;
}

Json UserManager::get_current_user() {
    if (current_user_.is_null()) login_user();
    return current_user_;
}

std::optional<long long> UserManager::get_current_user_id() {
    if (!current_user_id_) login_user();
    return current_user_id_;
}

}  // namespace vlx::core
