// The company record: the default stored only into an empty store, a save
// that keeps the fields the page does not show, the required fields, reset,
// failures reported as failures, and the warnings a save brings.
#include "masterdata/podaci_firme.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "masterdata/masterdata_fields.h"
#include "support/masterdata_builders.h"
#include "support/workdir.h"

namespace vlx::masterdata {
namespace {

using core::DataSetId;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// A form with every required field filled. The blanks around the name test trimming, and the
// default language and currency are the pair that brings no warning.
CompanyForm filled(std::string jezik = "srpski", std::string valuta = "RSD") {
    return CompanyForm{.entries = {{fields::NAZIV, " Kartonaža Sever "},
                                   {fields::ADRESA, "Industrijska 4"},
                                   {fields::PIB, "100200300"},
                                   {fields::MATICNI, "20304050"},
                                   {fields::EMAIL, "office@example.com"},
                                   {fields::TELEFON, "021 400"}},
                       .valuta = std::move(valuta),
                       .jezik = std::move(jezik)};
}

// Reads the store anew instead of asking sets_, so a test can check separately what was saved and
// what the owner holds.
Json stored_record() { return core::load_set(DataSetId::podaci_firme).data; }

class PodaciFirmeTest : public test::WorkdirTest {
protected:
    // The result tells apart a refusal by the rules (refused is true) and a failure of the store
    // (refused is false); on success, shown carries the warnings.
    core::Committed<SaveWarnings> save(const CompanyForm& form) { return core::commit(sets_, sacuvaj_podatke, form); }
    // A reset has nothing to show, hence the empty monostate.
    core::Committed<std::monostate> reset() { return core::commit(sets_, resetuj_podatke, CompanyReset{}); }

    core::SetsOwner sets_;
};

TEST_F(PodaciFirmeTest, DefaultIsStoredOnlyIntoAnEmptyStore) {
    // More than a read: with an empty store this call also saves the default, as the next checks
    // confirm.
    const Json first = load_podaci_firme(sets_);
    EXPECT_EQ(first, default_podaci_firme());
    EXPECT_EQ(stored_record(), default_podaci_firme());
    EXPECT_EQ(first["valuta"], "RSD");
    EXPECT_EQ(first["jezik"], "srpski");
    EXPECT_FALSE(first.contains("jezik_aplikacije"));

    EXPECT_EQ(sets_.get(DataSetId::podaci_firme), default_podaci_firme()) << "the owner holds what was stored";

    // Lacks most of the default's fields on purpose. The record has to come back exactly so, not
    // filled up from the default.
    Json own = Json{{"naziv", "Kartonaža Sever"}, {"grad", "Novi Sad"}};
    test::store_set(DataSetId::podaci_firme, own);
    // store_set writes past the owner, which would otherwise still hold the default from above.
    sets_.load({DataSetId::podaci_firme});
    EXPECT_EQ(load_podaci_firme(sets_), own);
    EXPECT_EQ(stored_record(), own) << "a stored record is left as it is";
}

TEST_F(PodaciFirmeTest, DefaultIsNeverWrittenAfterAFailedRead) {
    test::store_set(DataSetId::podaci_firme, Json{{"naziv", "Kartonaža Sever"}});
    test::corrupt_set(DataSetId::podaci_firme);
    // The failed read happens here. The later call must tell "could not be read" from "is empty",
    // since only an empty store may receive the default.
    sets_.load({DataSetId::podaci_firme});  // as the page has it read first
    // Capturing starts after the load, so the text checked below comes from load_podaci_firme
    // alone.
    CaptureStdout();
    // The caller still gets a usable record, although nothing of it is stored.
    EXPECT_EQ(load_podaci_firme(sets_), default_podaci_firme());
    EXPECT_THAT(GetCapturedStdout(), ::testing::HasSubstr("Error učitavanju podataka firme: "));
    // The record cannot be read for comparison, so the rows are counted instead.
    EXPECT_EQ(test::row_count(DataSetId::podaci_firme), 2) << "both stored rows are still there";
    EXPECT_FALSE(core::load_set(DataSetId::podaci_firme).ok);
}

TEST_F(PodaciFirmeTest, SaveKeepsFieldsTheFormDoesNotShow) {
    test::store_set(DataSetId::podaci_firme,
                    Json{{"naziv", "Stari naziv"}, {"grad", "Novi Sad"}, {"postanski_broj", "21000"}, {"drzava", "Srbija"},
                         {"default_valuta", "EUR"}, {"website", "www.stari.example"}});
    const auto saved = save(filled("english", "EUR"));
    ASSERT_TRUE(saved.ok()) << saved.error().text();
    // The fields grad, postanski_broj and drzava are kept from the old record. In contrast,
    // website becomes empty although filled() has no entry for it. The chosen language is stored
    // under both jezik and jezik_aplikacije.
    const Json expected = Json{{"naziv", "Kartonaža Sever"},
                               {"grad", "Novi Sad"},
                               {"postanski_broj", "21000"},
                               {"drzava", "Srbija"},
                               {"default_valuta", "EUR"},
                               {"website", ""},
                               {"adresa", "Industrijska 4"},
                               {"pib", "100200300"},
                               {"maticni", "20304050"},
                               {"email", "office@example.com"},
                               {"telefon", "021 400"},
                               {"valuta", "EUR"},
                               {"jezik", "english"},
                               {"jezik_aplikacije", "english"}};
    EXPECT_EQ(stored_record(), expected);
    EXPECT_EQ(sets_.get(DataSetId::podaci_firme), expected);
}

TEST_F(PodaciFirmeTest, RequiredFieldsInOrder) {
    const Json before = Json{{"naziv", "Stari naziv"}};
    test::store_set(DataSetId::podaci_firme, before);
    struct Case {
        const char* behaviour;
        std::string_view field;
        const char* fallback;
    };
    const Case cases[] = {
        {"name", fields::NAZIV, "Naziv firme je obavezan!"},
        {"address", fields::ADRESA, "Adresa firme je obavezna!"},
        {"tax number of blanks", fields::PIB, "PIB je obavezan!"},
        {"registration number", fields::MATICNI, "Matični broj je obavezan!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Each case starts from a complete form, so exactly one field is missing, and blanks alone
        // count as missing.
        CompanyForm form = filled();
        form.entries.set(c.field, "   ");
        const auto saved = save(form);
        ASSERT_FALSE(saved.ok());
        EXPECT_TRUE(saved.refused);
        EXPECT_EQ(saved.error().key, "obavezno_polje");
        // The parameter names the field by its key, while the fallback is the full sentence for
        // that field.
        EXPECT_EQ(saved.error().params["polje"], c.field);
        EXPECT_EQ(saved.error().fallback, c.fallback);
        EXPECT_EQ(stored_record(), before) << "nothing stored";
    }
    // With two fields missing, only the first in the order above is reported: the address before
    // the registration number. The merge is called directly, as no store is needed for this.
    CompanyForm two_missing = filled();
    two_missing.entries.set(fields::ADRESA, "");
    two_missing.entries.set(fields::MATICNI, "");
    EXPECT_EQ(merge_company_form(before, two_missing).error().fallback, "Adresa firme je obavezna!");
}

TEST_F(PodaciFirmeTest, FailedSavesAreReported) {
    test::store_set(DataSetId::podaci_firme, Json{{"naziv", "Stari naziv"}});
    // Set after the old record is stored, since that record has to get through.
    test::refuse_saves(DataSetId::podaci_firme);
    const auto saved = save(filled());
    ASSERT_FALSE(saved.ok());
    EXPECT_FALSE(saved.refused) << "the store's refusal";
    // The store's error is wrapped in the page's own message, and its text travels along in the
    // parameter e.
    EXPECT_EQ(company_not_saved(saved.error()).key, "greska_cuvanje");
    EXPECT_EQ(company_not_saved(saved.error()).params["e"], "saving refused") << "the store's own words";
    const auto reset_done = reset();
    ASSERT_FALSE(reset_done.ok());
    EXPECT_FALSE(reset_done.refused);
    EXPECT_EQ(stored_record(), (Json{{"naziv", "Stari naziv"}}));
    // A failed commit must not leave the new values in the held set, or the page would show data
    // that was not saved.
    EXPECT_EQ(sets_.get(DataSetId::podaci_firme), (Json{{"naziv", "Stari naziv"}})) << "the owner keeps it too";
}

TEST_F(PodaciFirmeTest, ARecordThatCannotBeReadIsNotWrittenOver) {
    test::store_set(DataSetId::podaci_firme, Json{{"naziv", "Stari naziv"}, {"grad", "Novi Sad"}});
    test::corrupt_set(DataSetId::podaci_firme);
    // No load comes first here, so the save itself has to deal with the unreadable record. Merging
    // into an empty record instead would lose grad without a word.
    const auto saved = save(filled());
    ASSERT_FALSE(saved.ok());
    EXPECT_FALSE(saved.refused);
    EXPECT_EQ(saved.error().key, core::NOT_SAVED_KEY);
    EXPECT_EQ(test::row_count(DataSetId::podaci_firme), 2);
    // A reset uses none of the old values, yet it too must fail here and leave both rows in place.
    ASSERT_FALSE(reset().ok()) << "nor by the default record";
    EXPECT_EQ(test::row_count(DataSetId::podaci_firme), 2);
}

TEST_F(PodaciFirmeTest, ResetStoresTheDefaultRecord) {
    // Holds two fields that the default does not expect to keep, grad and jezik_aplikacije. Both
    // must disappear, which shows that a reset replaces the record and does not merge into it.
    test::store_set(DataSetId::podaci_firme, Json{{"naziv", "Kartonaža Sever"}, {"grad", "Novi Sad"},
                                                  {"jezik", "english"}, {"jezik_aplikacije", "english"}});
    ASSERT_TRUE(reset().ok());
    EXPECT_EQ(sets_.get(DataSetId::podaci_firme), default_podaci_firme());
    EXPECT_EQ(stored_record(), default_podaci_firme()) << "no jezik_aplikacije, so the language is jezik again";
}

// Works without a store: the form is merged into an empty record and the warnings are read from
// the result.
TEST(SaveWarnings, LanguageAndCurrency) {
    struct Case {
        const char* jezik;
        const char* valuta;
        bool language_warning;
        const char* currency_warning;  // nullptr: none
    };
    // The two warnings are independent. With zh_cn and RSD only the language warning comes; with
    // srpski and USD only the currency one, which carries the currency's code.
    const Case cases[] = {
        {"english", "EUR", true, "EUR"},
        {"srpski", "RSD", false, nullptr},
        {"srpski", "USD", false, "USD"},
        {"zh_cn", "RSD", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.jezik) + " " + c.valuta);
        const auto merged = merge_company_form(Json::object(), filled(c.jezik, c.valuta));
        ASSERT_TRUE(merged.ok());
        const auto warnings = save_warnings(*merged);
        EXPECT_EQ(warnings.jezik, c.language_warning);
        if (c.currency_warning) {
            EXPECT_EQ(warnings.valuta, c.currency_warning);
        } else {
            // No warning means an unset value, not an empty text.
            EXPECT_FALSE(warnings.valuta);
        }
    }
}

TEST_F(PodaciFirmeTest, EverySaveBringsItsWarnings) {
    // The second pass saves the same values again. The warnings must still come, so they depend on
    // the saved record and not on a change from the one before.
    for (int i = 0; i < 2; ++i) {
        const auto saved = save(filled("english", "EUR"));
        ASSERT_TRUE(saved.ok());
        EXPECT_TRUE(saved.shown.jezik);
        EXPECT_EQ(saved.shown.valuta, "EUR");
    }
}

}  // namespace
}  // namespace vlx::masterdata
