// libFuzzer harness of the workbook parts' XML reader: any input is either
// walked or refused as malformed, and never read past its end.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/xml_walk.h"

namespace {

struct Handler : vlx::core::xml::BaseHandler {
    std::size_t seen = 0;
    void attribute(const vlx::core::xml::Attribute& attr) { seen += attr.ns.size() + attr.name.size() + attr.value.size(); }
    void start_element(const vlx::core::xml::Element& elem) { seen += elem.ns.size() + elem.name.size(); }
    void end_element(const vlx::core::xml::Element& elem) { seen += elem.name.size(); }
    void characters(std::string_view text) { seen += text.size(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Handler handler;
    try {
        vlx::core::xml::walk(std::string_view(reinterpret_cast<const char*>(data), size), handler);
    } catch (const vlx::core::xml::Malformed&) {
    }
    return 0;
}
