#include "core/log_entry.h"

#include <cstdint>
#include <string>

#include <QDateTime>

namespace vlx::core {
namespace {

bool is_empty_details(const Json& detalji) {
    return detalji.is_null() || ((detalji.is_object() || detalji.is_array()) && detalji.empty()) ||
           (detalji.is_string() && detalji.get_ref<const std::string&>().empty());
}

// The local time of this second as the log writes it, made once a second:
// the entries of one write share it, and the time zone is looked up once
// for them all.
std::string stamp_now() {
    thread_local std::int64_t second = -1;
    thread_local std::string text;
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    if (now != second) {
        text = QDateTime::fromSecsSinceEpoch(now).toString("yyyy-MM-dd HH:mm:ss").toStdString();
        second = now;
    }
    return text;
}

}  // namespace

Json log_record(std::string_view tip_operacije, std::string_view opis, const Json& detalji, std::size_t stored,
                std::string_view korisnik) {
    Json record = Json::object();
    record["id"] = stored + 1;
    record["datum_vreme"] = stamp_now();
    record["tip_operacije"] = std::string(tip_operacije);
    record["opis"] = std::string(opis);
    record["detalji"] = is_empty_details(detalji) ? Json::object() : detalji;
    record["korisnik"] = std::string(korisnik);
    return record;
}

Json log_record(const LogEntry& entry, std::size_t stored) {
    Json record = log_record(entry.tip_operacije, entry.opis, entry.detalji, stored);
    if (!entry.datum_vreme.empty()) record["datum_vreme"] = entry.datum_vreme;
    return record;
}

}  // namespace vlx::core
