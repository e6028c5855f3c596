// The lookup chain, the language choice from the company record and the
// completion of the tables from English.
#include <gtest/gtest.h>

#include "core/text_lookup.h"
#include "core/utils_database.h"
#include "core/utils_storage.h"
#include "i18n/jezici.h"
#include "support/workdir.h"

namespace vlx::i18n {
namespace {

// Small tables in the shape the data files give, before completion.
TableSet sample_tables() {
    // The entries serve as probes: an empty Chinese text, a German and a Serbian key that English
    // lacks, and a Spanish text equal to the English one. "aktivan", "kg" and "only_english" stand
    // in English alone, so completion has something to fill in. The set is built anew at each
    // call, so a test may change its own.
    return {
        {"english", {{"greska", "Error"}, {"kg", "kg"}, {"only_english", "English only"}, {"aktivan", "Active"}}},
        {"zh_cn", {{"greska", "错误"}, {"prazno", ""}}},
        {"de_de", {{"greska", "Fehler"}, {"nur_deutsch", "Nur Deutsch"}}},
        {"es_es", {{"greska", "Error"}}},
        {"srpski", {{"greska", "Greška"}, {"tip", "Tip"}}},
    };
}

TEST(JezikSistem, LookupChainCurrentLanguageThenEnglishThenKey) {
    const JezikSistem de(Json{{"jezik", "de_de"}}, sample_tables());
    EXPECT_EQ(de.get_text("greska"), "Fehler");
    EXPECT_EQ(de.get_text("nur_deutsch"), "Nur Deutsch");
    // Completion copies this key into the German table, so the line passes by way of either the
    // copy or the English step of the chain. The Chinese check below tests the step itself,
    // because the Chinese table receives no such copy.
    EXPECT_EQ(de.get_text("only_english"), "English only");
    EXPECT_EQ(de.get_text("in_no_table"), "in_no_table");

    const JezikSistem zh(Json{{"jezik", "zh_cn"}}, sample_tables());
    // Neither table but the Chinese one holds "prazno". A lookup that took an empty text for a
    // missing one would go on to English and end with the key "prazno".
    EXPECT_EQ(zh.get_text("prazno"), "") << "an empty text is found, not passed over";
    EXPECT_EQ(zh.get_text("only_english"), "English only");
}

TEST(JezikSistem, LanguageComesFromTheCompanyRecord) {
    // `language` is the code the system should report and `greska` the text that shows which table
    // answered. Both are needed, since Spanish and English share the text "Error".
    struct Case {
        const char* name;
        Json record;
        std::string language;
        std::string greska;
    };
    // A code is put in lower case but not trimmed: "srpski " stays as it is, names no table and so
    // gets the English text. A null record and an object without language fields both mean
    // English, and so does a stored row whose "json" text does not parse.
    const Case cases[] = {
        {"application language before language", {{"jezik_aplikacije", "de_de"}, {"jezik", "srpski"}}, "de_de", "Fehler"},
        {"empty application language passes on", {{"jezik_aplikacije", ""}, {"jezik", "es_es"}}, "es_es", "Error"},
        {"upper case is lowered", {{"jezik", "SRPSKI"}}, "srpski", "Greška"},
        {"no language fields", Json::object(), "english", "Error"},
        {"no record at all", Json(), "english", "Error"},
        {"a trailing blank is no code", {{"jezik", "srpski "}}, "srpski ", "Error"},
        {"stored row is unpacked", {{"id", 1}, {"json", R"({"jezik": "zh_cn"})"}}, "zh_cn", "错误"},
        {"unreadable stored row", {{"json", "{not json"}}, "english", "Error"},
    };
    for (const auto& c : cases) {
        const JezikSistem sistem(c.record, sample_tables());
        EXPECT_EQ(sistem.trenutni_jezik(), c.language) << c.name;
        EXPECT_EQ(sistem.get_text("greska"), c.greska) << c.name;
    }
}

// A number as the language and an array as the record make the constructor throw, whereas a null
// or empty record means English. FailedBuildGivesFallbacksAndIsRetried relies on this to get a
// build that fails.
TEST(JezikSistem, UnusableRecordsFailTheBuild) {
    EXPECT_THROW(JezikSistem(Json{{"jezik", 5}}, sample_tables()), std::exception);
    EXPECT_THROW(JezikSistem(Json::array({1, 2}), sample_tables()), std::exception);
}

TEST(JezikSistem, CompletionFillsGermanSpanishSerbianFromEnglishOnly) {
    const JezikSistem sistem(Json::object(), sample_tables());
    const auto& t = sistem.prevodi();
    ASSERT_EQ(t.size(), 5U);
    for (const char* code : {"de_de", "es_es", "srpski"}) {
        // Checks that English keys are present, not what they say, because a language keeps its
        // own text where it has one. The lines after the loop check one filled text and two kept
        // ones.
        for (const auto& [key, text] : t.at("english")) EXPECT_TRUE(t.at(code).count(key)) << code << " lacks " << key;
    }
    EXPECT_EQ(t.at("srpski").at("aktivan"), "Active");
    EXPECT_EQ(t.at("srpski").at("greska"), "Greška") << "own texts are never replaced";
    EXPECT_EQ(t.at("de_de").at("nur_deutsch"), "Nur Deutsch");
    EXPECT_FALSE(t.at("zh_cn").count("only_english")) << "Chinese gains no English texts";
    // The sample tables do not hold this key or the next two, so the build itself adds these
    // Chinese texts. English gets no "apply_network_path" in return, as checked below.
    EXPECT_EQ(t.at("zh_cn").at("apply_network_path"), "应用网络路径");
    EXPECT_EQ(t.at("zh_cn").at("bilans_stanja_export_uspeh"), "资产负债表导出成功");
    EXPECT_EQ(t.at("zh_cn").at("bilans_uspeha_export_uspeh"), "损益表导出成功");
    EXPECT_FALSE(t.at("english").count("apply_network_path"));

    // A second build over the same tables gives the same tables.
    const JezikSistem again(Json::object(), sample_tables());
    EXPECT_EQ(again.prevodi(), t);
}

TEST(JezikSistem, MissingSerbianTablesMakeSerbianEnglish) {
    auto tables = sample_tables();
    tables.erase("srpski");
    const JezikSistem sistem(Json{{"jezik", "srpski"}}, tables);
    // With no Serbian table to start from, completion makes one that is a full copy of English.
    // The language is still Serbian; just its texts are English.
    EXPECT_EQ(sistem.prevodi().at("srpski"), sistem.prevodi().at("english"));
    EXPECT_EQ(sistem.get_text("greska"), "Error");
}

class Translations : public test::WorkdirTest {
protected:
    // The source reads `record_` when it is called, so a test can change the field later without
    // installing a new source. The lambda holds `this` and is valid no longer than the fixture. It
    // does not rebuild the singleton: a test that has already looked something up must call
    // osvezi_jezik() to see another language.
    void use_record(Json record) {
        record_ = std::move(record);
        set_company_record_source([this] { return record_; });
    }
    Json record_ = Json::object();
};

TEST_F(Translations, GetPrevodFallsBackAsTheChainSays) {
    use_record({{"jezik", "english"}});
    EXPECT_EQ(get_prevod("greska"), "Error");
    EXPECT_EQ(get_prevod("greska", "Oops"), "Error");
    EXPECT_EQ(get_prevod("no_such_key_anywhere"), "no_such_key_anywhere");
    // The fallback replaces the key at the end of the chain, not the English text before it:
    // "greska" above ignores "Oops".
    EXPECT_EQ(get_prevod("no_such_key_anywhere", "Fallback"), "Fallback");
    EXPECT_EQ(get_prevod("no_such_key_anywhere", ""), "") << "an empty fallback counts";
    // kg's English text is "kg": equal to the key, so a fallback wins.
    EXPECT_EQ(get_prevod("kg"), "kg");
    EXPECT_EQ(get_prevod("kg", "kilogram"), "kilogram");
    EXPECT_EQ(prevod("greska"), QString("Error"));
}

TEST_F(Translations, CompiledTablesAnswerInEachLanguage) {
    struct Case {
        const char* language;
        const char* key;
        const char* text;
    };
    // Rows whose language leaves a key to English expect the English text: Serbian "aktivan" gives
    // "Active" and Chinese "clients_tab" gives "Clients". The currency_rsd rows show that German
    // and Spanish have wordings of their own.
    const Case cases[] = {
        {"english", "podaci_firme", "🏢 Company Data"},
        {"srpski", "podaci_firme", "🏢 Podaci firme"},
        {"zh_cn", "podaci_firme", "🏢 公司资料"},
        {"de_de", "podaci_firme", "🏢 Firmendaten"},
        {"es_es", "podaci_firme", "🏢 Datos de la Empresa"},
        {"srpski", "aktivan", "Active"},
        {"zh_cn", "clients_tab", "Clients"},
        {"zh_cn", "apply_network_path", "应用网络路径"},
        {"english", "currency_rsd", "RSD"},
        {"zh_cn", "currency_rsd", "RSD"},
        {"de_de", "currency_rsd", "Währung RSD"},
        {"es_es", "currency_rsd", "Moneda RSD"},
        {"srpski", "currency_rsd", "RSD"},
        {"de_de", "kom", "Stk"},
        {"es_es", "kom", "pza"},
        {"srpski", "kom", "kom"},
    };
    for (const auto& c : cases) {
        use_record({{"jezik", c.language}});
        // The singleton keeps the language it was built with, so without this call the rows would
        // go on being answered in an earlier row's language.
        osvezi_jezik();
        EXPECT_EQ(get_prevod(c.key), c.text) << c.language << " " << c.key;
    }
}

TEST_F(Translations, RebuildTakesUpAChangedLanguage) {
    use_record({{"jezik", "english"}});
    EXPECT_EQ(get_prevod("greska"), "Error");
    // Changes the record behind the installed source. The lookup below still answers in English
    // because it uses the built singleton and does not ask the source again.
    record_["jezik"] = "de_de";
    EXPECT_EQ(get_prevod("greska"), "Error") << "the language is read when the singleton is built";
    osvezi_jezik();
    EXPECT_EQ(get_prevod("greska"), "Fehler");
    EXPECT_EQ(get_jezik_sistem().trenutni_jezik(), "de_de");
}

TEST_F(Translations, FailedBuildGivesFallbacksAndIsRetried) {
    use_record({{"jezik", 42}});
    EXPECT_EQ(get_prevod("greska", "Fallback"), "Fallback");
    EXPECT_EQ(get_prevod("greska"), "greska");
    // get_prevod hides a failed build behind its fallback or the key, but format_prevod lets the
    // exception out, so its callers must be ready for one.
    EXPECT_THROW(format_prevod("greska", Json::object()), std::exception);
    osvezi_jezik();  // must not throw
    // No osvezi_jezik() follows this change. A failed build leaves no singleton behind, so the
    // next lookup tries again and finds the usable record.
    record_ = {{"jezik", "srpski"}};
    EXPECT_EQ(get_prevod("greska"), "Greška");
}

TEST_F(Translations, CoreLogicSeesTranslatedTexts) {
    use_record({{"jezik", "de_de"}});
    // The result is dropped; the call makes sure the singleton is built before core asks for a
    // text.
    get_jezik_sistem();
    EXPECT_EQ(core::lookup_text("greska", "Error"), "Fehler");
    EXPECT_EQ(core::lookup_text("no_such_key_anywhere", "fallback"), "fallback");
}

TEST_F(Translations, LookupWhileBuildingGetsItsFallback) {
    // A record source that itself looks texts up (a log line while loading,
    // say) must not build a second singleton or recurse.
    std::string seen;
    // The source runs inside the build that the lookup below starts, so its own get_prevod meets a
    // half-made singleton. `seen` keeps what that inner call returned; the outer one must still
    // end in German.
    set_company_record_source([&seen] {
        seen = get_prevod("greska", "while building");
        return Json{{"jezik", "de_de"}};
    });
    EXPECT_EQ(get_prevod("greska"), "Fehler");
    EXPECT_EQ(seen, "while building");
}

}  // namespace
}  // namespace vlx::i18n

namespace vlx::i18n {
namespace {

using StoredCompanyRecord = test::WorkdirTest;

TEST_F(StoredCompanyRecord, LanguageAndCurrencyComeFromTheStoredRecord) {
    // As start-up does: the store creates its tables, then database mode.
    ASSERT_TRUE(core::load_data_checked("podaci_firme").ok);
    core::utils_database::toggle_database_mode(true);
    EXPECT_EQ(get_prevod("greska"), "Error") << "no record stored: English";
    EXPECT_EQ(format_valuta(1), "RSD 1.00");

    // One save changes both language and currency, and the two take effect at different times:
    // format_valuta reads the record at the call, while the language is held by the singleton.
    ASSERT_TRUE(core::save_data(Json{{"naziv", "Kutije d.o.o."}, {"jezik", "srpski"}, {"valuta", "EUR"}}, "podaci_firme"));
    EXPECT_EQ(format_valuta(1), "€1.00") << "the currency is read at each call";
    EXPECT_EQ(get_prevod("greska"), "Error") << "the language waits for a rebuild";
    osvezi_jezik();
    EXPECT_EQ(get_prevod("greska"), "Greška");
}

}  // namespace
}  // namespace vlx::i18n
