#include "core/company_record.h"

#include <iostream>

#include "core/loaded_sets.h"
#include "core/utils_database.h"

namespace vlx::core {

Json default_company_record() {
    return Json{{"naziv", "Moja Firma d.o.o."}, {"adresa", "Adresa bb, Grad"}, {"pib", "000000000"},
                {"maticni", "00000000"}, {"email", ""}, {"telefon", ""}, {"website", ""},
                {"valuta", "RSD"}, {"jezik", "srpski"}};
}

Json get_podaci_firme() {
    try {
        Json record = utils_database::load_data(json_file_name(DataSetId::podaci_firme));
        if (!record.is_object()) return Json::object();
        return record;
    } catch (const std::exception& e) {
        std::cout << "Error loading company data: " << e.what() << std::endl;
        return Json::object();
    }
}

Json ensure_company_record(LoadedSets& sets) {
    const DataSetId id = DataSetId::podaci_firme;
    if (!sets.read_ok(id)) sets.load({id});
    if (!sets.read_ok(id)) {
        std::cout << "Error učitavanju podataka firme" << std::endl;
        return default_company_record();
    }
    const Json& held = sets.get(id);
    if (held.is_object() && !held.empty()) return held;
    Json record = default_company_record();
    if (!sets.save(id, record)) return record;
    return sets.get(id);
}

}  // namespace vlx::core
