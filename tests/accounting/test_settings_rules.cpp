// The settings save, the class list, sub-classes and the KAPITAL fix, over
// literal maps.
#include <gtest/gtest.h>

#include "accounting/settings_rules.h"

using namespace vlx::accounting;
using vlx::Json;

namespace {

// Passed in as the current time, so no test depends on the real clock.
const std::string kNow = "2025-03-01 10:00:00";
// The class names used when the settings hold no list of their own; CAPITAL is in English among
// the Serbian ones.
const FallbackClasses kFallback = {"Aktiva", "Pasiva", "CAPITAL", "Prihodi", "Rashodi"};

TEST(SettingsRules, RateMustBeAPointDecimal) {
    const Json stored = {{"naziv_firme", "Firma"}, {"default_kurs", 1.0}, {"current_period", "2025"}};
    SettingsForm f = settings_form_of(stored);
    // A decimal comma is refused here, although other number fields of the program may read one.
    f.kurs = "1,5";
    const auto refused = save_settings(stored, f);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().key, "kurs_nije_broj");

    // One save shows three conversions: the rate text "2" is stored as the number 2.0, the firm's
    // name loses its outer spaces, and the class "Aktiva" becomes the standard name ASSETS.
    f.kurs = "2";
    f.naziv_firme = "  Nova  ";
    f.default_klasa = "Aktiva";
    const auto saved = save_settings(stored, f);
    ASSERT_TRUE(saved.ok());
    EXPECT_TRUE(saved->at("default_kurs").is_number());
    EXPECT_DOUBLE_EQ(saved->at("default_kurs").get<double>(), 2.0);
    EXPECT_EQ(saved->at("naziv_firme"), "Nova");
    EXPECT_EQ(saved->at("default_klasa"), "ASSETS");
    EXPECT_EQ(saved->at("current_period"), "2025");  // other fields stay
}

TEST(SettingsRules, UntouchedFormKeepsStandardClassAndSubclass) {
    const Json stored = {{"default_kontni_okvir", "IFRS"},
                         {"default_klasa", "ASSETS"},
                         {"default_podklasa", "Banka"},
                         {"default_valuta", "EUR"},
                         {"default_kurs", 117.2}};
    // The form is filled from the settings and saved unchanged, so a value altered on the way to
    // text and back would show. The rate 117.2 makes that trip as text.
    const auto saved = save_settings(stored, settings_form_of(stored));
    ASSERT_TRUE(saved.ok());
    for (const char* field : {"default_kontni_okvir", "default_klasa", "default_podklasa", "default_valuta"})
        EXPECT_EQ(saved->at(field), stored.at(field)) << field;
    EXPECT_DOUBLE_EQ(saved->at("default_kurs").get<double>(), 117.2);

    // With nothing stored, the form starts from defaults, and its rate is the text "1.0", not a
    // number.
    const SettingsForm empty = settings_form_of(Json::object());
    EXPECT_EQ(empty.default_valuta, "RSD");
    EXPECT_EQ(empty.period_poslovanja, "2024");
    EXPECT_EQ(empty.kurs, "1.0");
}

TEST(SettingsRules, ClassAddIsExactAndRemoveGoesByUpperCase) {
    const Json stored = {{"lista_klasa", "ASSETS\nOstalo"}};
    // The name is trimmed before the comparison, so " ASSETS " meets the stored ASSETS.
    const auto dup = add_class(stored, " ASSETS ", kFallback);
    ASSERT_FALSE(dup.ok());
    EXPECT_EQ(dup.error().key, "class_already_exists");
    EXPECT_EQ(add_class(stored, "  ", kFallback).error().key, "please_enter_class_name");

    // Case counts when adding: "assets" differs from ASSETS and is appended as a third line.
    const auto added = add_class(stored, "assets", kFallback);
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(added->at("lista_klasa"), "ASSETS\nOstalo\nassets");

    // The stored name is compared in upper case with the argument as given. "OSTALO" therefore
    // removes "Ostalo", while "Ostalo" itself is not found, so a caller has to pass the upper-case
    // name.
    const auto removed = remove_class(stored, "OSTALO", kFallback);
    ASSERT_TRUE(removed.ok());
    EXPECT_EQ(removed->at("lista_klasa"), "ASSETS");
    EXPECT_EQ(remove_class(stored, "Ostalo", kFallback).error().key, "class_not_found");

    // No class list at all: the translated five stand in.
    const auto from_fallback = add_class(Json::object(), "Ostalo", kFallback);
    // The five fallback names are written out in front of the new class, so the stored list is
    // complete from then on.
    ASSERT_TRUE(from_fallback.ok());
    EXPECT_EQ(from_fallback->at("lista_klasa"), "Aktiva\nPasiva\nCAPITAL\nPrihodi\nRashodi\nOstalo");
}

TEST(SettingsRules, ClassChoicesOfTheSettingsForm) {
    // Each line is trimmed but keeps its letter case; with no list stored, five classes are
    // offered.
    EXPECT_EQ(settings_class_choices(Json{{"lista_klasa", "Aktiva\n ostalo "}}),
              (std::vector<std::string>{"Aktiva", "ostalo"}));
    EXPECT_EQ(settings_class_choices(Json::object()).size(), 5u);
    const Json subclasses = {{"A", {{"name", "Zalihe"}, {"class", "AKTIVA"}}},
                             {"B", {{"name", "Banka"}, {"class", "ASSETS"}, {"active", false}}},
                             {"C", {{"name", "Kasa"}, {"class", "assets"}}}};
    // AKTIVA and "assets" both count as ASSETS, the inactive Banka is left out, and the names come
    // sorted: Kasa before Zalihe, though Zalihe is stored first.
    EXPECT_EQ(settings_subclass_choices("ASSETS", subclasses), (std::vector<std::string>{"Kasa", "Zalihe"}));
}

TEST(SettingsRules, SubclassAddKeysByNameAndRefusesRemovedNames) {
    // The key comes from the trimmed name with the slash turned into an underscore, giving A_B,
    // while the description keeps the slash.
    auto first = add_subclass(Json::object(), " A/B ", "ASSETS", kNow);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(first->contains("A_B"));
    EXPECT_EQ(first->at("A_B")["description"], "Subclass: A/B");
    // "A B" gives the same key A_B, so this add replaces the active record instead of making a
    // second one.
    auto second = add_subclass(*first, "A B", "Aktiva", kNow);
    ASSERT_TRUE(second.ok());
    ASSERT_EQ(second->size(), 1u);
    EXPECT_EQ(second->at("A_B")["name"], "A B");
    EXPECT_EQ(second->at("A_B")["class"], "Aktiva");

    // Deactivating keeps the record under its key. That is why adding the name again is refused
    // although the list shows no rows.
    const Json removed = deactivate_subclass(*second, "A_B");
    EXPECT_EQ(add_subclass(removed, "A B", "ASSETS", kNow).error().key, "subclass_already_exists");
    EXPECT_EQ(add_subclass(removed, "", "ASSETS", kNow).error().key, "please_enter_subclass_name");
    EXPECT_EQ(add_subclass(removed, "X", " ", kNow).error().key, "please_select_a");
    EXPECT_TRUE(subclass_rows(removed).empty());
}

TEST(SettingsRules, ProtectedSubclassesCannotBeRemoved) {
    const Json subclasses = {{"ZALIHE", {{"name", "Zalihe"}, {"class", "ASSETS"}}},
                             {"SALARY", {{"name", "Salary"}, {"class", "EXPENSES"}}},
                             {"NA", {{"name", "N/A"}}}};
    // Letter case does not get round the protection: "n/a" equals the name N/A in upper case, and
    // "Na" equals the key NA.
    for (const char* name : {"Zalihe", "ZALIHE", "n/a", "Na"})
        EXPECT_EQ(subclass_to_remove(subclasses, name).error().key, "default_subclasses_cannot_be_removed")
                << name;
    EXPECT_EQ(subclass_to_remove(subclasses, "Nope").error().key, "subclass_not_found");
    // The name is trimmed and the answer is the record's key, which is what deactivate_subclass
    // takes.
    const auto salary = subclass_to_remove(subclasses, " Salary ");
    ASSERT_TRUE(salary.ok());
    EXPECT_EQ(*salary, "SALARY");
    const Json after = deactivate_subclass(subclasses, *salary);
    EXPECT_EQ(after.at("SALARY")["active"], false);
    const auto rows = subclass_rows(after);
    ASSERT_EQ(rows.size(), 1u);  // N/A is never listed
    EXPECT_EQ(rows[0][0], "Zalihe");
}

}  // namespace
