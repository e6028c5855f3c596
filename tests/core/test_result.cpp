// Refusals as data: a refusal made in one language is worded in the language
// of the moment it is shown, the fields that are texts of their own too; the
// system's own words in a field stay as given.
#include "core/result.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "core/data_sets.h"
#include "core/loaded_sets.h"
#include "core/text_lookup.h"

namespace vlx::core {
namespace {

// The window switched to Serbian after the refusal was made.
class SerbianLater : public ::testing::Test {
protected:
    void TearDown() override { install_text_lookup({}); }
    static void speak_serbian() {
        install_text_lookup([](std::string_view key, std::string_view fallback) {
            static const std::map<std::string, std::string, std::less<>> serbian = {
                {"podaci_nisu_sacuvani", "Nije sačuvano: {e}"},
                {"nije_procitan_skup", "sačuvane podatke nije moguće pročitati ({skup})"},
                {"skup_cenovnik", "Cenovnik"},
                {"baza_disk_pun", "disk je pun"},
            };
            const auto it = serbian.find(key);
            return it == serbian.end() ? std::string(fallback) : it->second;
        });
    }
};

TEST_F(SerbianLater, ARefusalAndItsKeyedFieldsAreWordedWhenShown) {
    struct Case {
        const char* name;
        Failure failure;  // made while no translation was installed
        const char* english;
        const char* serbian;
        const char* serbian_e;  // the field "e" as shown
    };
    const Case cases[] = {
        {"a set that did not read, named", set_not_read(DataSetId::cenovnik),
         "Not saved: the stored data could not be read (Price List)",
         "Nije sačuvano: sačuvane podatke nije moguće pročitati (Cenovnik)",
         "sačuvane podatke nije moguće pročitati (Cenovnik)"},
        {"the store's reason in the program's words",
         Failure{std::string(NOT_SAVED_KEY), Json{{"e", keyed_field("baza_disk_pun", "the disk is full")}},
                 "Not saved: {e}"},
         "Not saved: the disk is full", "Nije sačuvano: disk je pun", "disk je pun"},
        {"the system's own words, as given",
         Failure{std::string(NOT_SAVED_KEY), Json{{"e", "database is locked"}}, "Not saved: {e}"},
         "Not saved: database is locked", "Nije sačuvano: database is locked", "database is locked"},
        {"a keyed field whose own field holds braces, left as written",
         Failure{"", Json{{"e", keyed_field("", "at {place}", Json{{"place", "{x}"}})}}, "Failed {e}"},
         "Failed at {x}", "Failed at {x}", "at {x}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.failure.text(), c.english);
        speak_serbian();
        EXPECT_EQ(c.failure.text(), c.serbian);
        EXPECT_EQ(c.failure.field("e"), c.serbian_e);
        EXPECT_EQ(c.failure.field("absent"), "");
        install_text_lookup({});
    }
}

}  // namespace
}  // namespace vlx::core
