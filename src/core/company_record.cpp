/*
 * Supplies the built-in company record and reads the stored one. The reader turns both a result of
 * the wrong shape and a std::exception into an empty object, so a caller handles one case for
 * both.
 */
#include "core/company_record.h"

#include <iostream>

#include "core/data_sets.h"
#include "core/utils_database.h"

namespace vlx::core {

Json default_company_record() {
    return Json{{"naziv", "Moja Firma d.o.o."}, {"adresa", "Adresa bb, Grad"}, {"pib", "000000000"},
                {"maticni", "00000000"}, {"email", "info@example.com"}, {"telefon", ""},
                {"website", "www.example.com"}, {"valuta", "RSD"}, {"jezik", "srpski"}};
}

Json get_podaci_firme() {
    try {
        Json record = utils_database::load_data(json_file_name(DataSetId::podaci_firme));
        // A stored list, string or null has no named fields to look up.
        if (!record.is_object()) return Json::object();
        return record;
    } catch (const std::exception& e) {
        std::cout << "Error loading company data: " << e.what() << std::endl;
        return Json::object();
    }
}

}  // namespace vlx::core
