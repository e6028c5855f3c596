#include "core/data_sets.h"

namespace vlx::core {

static_assert([] {
    for (std::size_t i = 0; i < DATA_SETS.size(); ++i)
        if (static_cast<std::size_t>(DATA_SETS[i].id) != i) return false;
    return true;
}(), "DATA_SETS is indexed by DataSetId");

std::string json_file_name(DataSetId id) { return std::string(table_name(id)) + ".json"; }

Json empty_value(DataSetId id) { return info(id).empty == EmptyShape::map ? Json::object() : Json::array(); }

std::optional<DataSetId> data_set_of_table(std::string_view table) {
    for (const auto& set : DATA_SETS)
        if (set.table == table) return set.id;
    return std::nullopt;
}

std::string_view reset_file_content(DataSetId id) {
    if (id == DataSetId::accounting_knjizenja || id == DataSetId::accounting_kontni_okvir) return "[]";
    if (id == DataSetId::accounting_mapping) return "{}";
    return info(id).empty == EmptyShape::map ? "{}" : "[]";
}

}  // namespace vlx::core
