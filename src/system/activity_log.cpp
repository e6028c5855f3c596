// The activity log. An append is one write transaction over the stored log,
// so two workstations appending at once both keep their entries, and a log
// that cannot be read is never replaced by one holding only the new entry.
#include "system/activity_log.h"

#include <iostream>

#include <QDateTime>

#include "core/text_lookup.h"
#include "core/utils_storage.h"

using namespace vlx::core;

namespace vlx::system {
namespace {

bool is_empty_details(const Json& detalji) {
    return detalji.is_null() || ((detalji.is_object() || detalji.is_array()) && detalji.empty()) ||
           (detalji.is_string() && detalji.get_ref<const std::string&>().empty());
}

}  // namespace

bool add_log_to_system(std::string_view tip_operacije, std::string_view opis, const Json& detalji,
                       std::string_view korisnik) {
    std::string error;
    try {
        const std::string datum_vreme = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString();
        auto make_record = [&](std::size_t count) {
            Json record = Json::object();
            record["id"] = count + 1;
            record["datum_vreme"] = datum_vreme;
            record["tip_operacije"] = std::string(tip_operacije);
            record["opis"] = std::string(opis);
            record["detalji"] = is_empty_details(detalji) ? Json::object() : detalji;
            record["korisnik"] = std::string(korisnik);
            return record;
        };
        if (storage().append_record("logovi.json", make_record, MAX_LOG_ENTRIES, &error)) return true;
    } catch (const std::exception& e) {
        error = e.what();
    }
    std::cout << lookup_text("greska_pri_dodavanju_loga", "Error adding log") << ": " << error << std::endl;
    return false;
}

}  // namespace vlx::system
