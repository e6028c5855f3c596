// The language tables as shipped: readable, one home per key, every English
// text translated into the other four languages, and every key the source
// looks up present in English.
#include <set>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "i18n/jezici.h"

namespace vlx::i18n {
namespace {

// Keys the program looks up that no table holds: the lookup shows the
// caller's fallback or the key.
const std::set<std::string, std::less<>> kKeysNoTableHolds = {
    "clean_all_empty_series", "dozvoli_negativno_stanje", "general_statistics", "grad",
    "medjuzbir", "neispravan_format_iznosa", "nema_redova_za_knjizenje", "oduzimanje", "oduzimanje_novca",
    "otkazivanje_ce_dovesti_do_negativnog_stanja", "ovo_ce_dovesti_do_negativnog_stanja", "popust",
    "pozitivna_vrednost_dodaje_negativna_oduzima", "pravne_napomene", "price_not_found_using_zero",
    "prikaz_konfiguracije_nije_uspeo", "redova",
    "setup_nije_uspeo", "stanje_je_sada_negativno", "stanje_ne_moze_biti_negativno",
    "suma_duguje_mora_biti_jednaka_sumi_potrazuje",
    "transakcija_blokirana", "za_uplatu",
};

// Keys a language deliberately leaves to English.
const std::map<std::string, std::set<std::string>> kLeftToEnglish = {
    {"srpski",
     {"clients_tab", "accounting_tab", "user_manual_tab_main", "pakovanje", "low", "medium", "high", "critical",
      "aktivan", "neaktivan", "sve", "dodavanje", "brisanje", "izmena", "pregled", "planirani", "u_toku", "zavrseni",
      "otkazani", "currency_rsd", "currency_eur", "currency_usd", "enterprise_header", "save_balance_sheet_pdf",
      "save_journal_entries_excel"}},
    {"zh_cn", {"clients_tab", "accounting_tab", "user_manual_tab_main"}},
    {"de_de", {"clients_tab", "accounting_tab", "user_manual_tab_main"}},
    {"es_es", {"low", "medium", "high", "critical", "planirani", "u_toku", "zavrseni", "otkazani"}},
};

// Keys only some non-English tables hold.
const std::set<std::string, std::less<>> kWithoutEnglish = {
    "complete_system_overview", "date_from", "enter_material_name", "errors_lower", "found_errors", "items",
    "material_no_fifo_series", "material_not_used_in_boms", "material_selection", "nema_bankovnih_racuna",
    "no_validation_errors", "page",
};

// Gives an empty string when the variable is unset. Callers must stop on that, since "/src"
// appended to an empty string would name a folder at the root of the file system.
QString source_dir() {
    const QByteArray dir = qgetenv("VELMORA_SOURCE_DIR");
    return dir.isEmpty() ? QString() : QString::fromLocal8Bit(dir);
}

// Names are given as "english/a.json", without the root, so that the compiled tables and the
// source tree can be compared. The folder stays in the name to keep files of the same name in two
// languages apart.
std::set<QString> fragments_under(const QString& root) {
    std::set<QString> found;
    for (const auto code : kLanguageCodes) {
        // The code is passed with its length because a view of characters need not end in a null.
        const QDir folder(root + "/" + QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size())));
        for (const auto& name : folder.entryList({"*.json"}, QDir::Files)) found.insert(folder.dirName() + "/" + name);
    }
    return found;
}

TEST(TranslationTables, CompiledTablesAreWholeAndClean) {
    const auto defined = load_defined_tables();
    EXPECT_TRUE(defined.problems.empty()) << ::testing::PrintToString(defined.problems);
    for (const auto code : kLanguageCodes) {
        // Stops the test here, because at() further down would throw for a missing table.
        ASSERT_TRUE(defined.tables.count(code)) << code << " missing from the program";
    }
    EXPECT_EQ(defined.tables.at("english").at("velmora_kestrin"), "Velmora | Factory Management System (Kestrin)");

    const QString source = source_dir();
    ASSERT_FALSE(source.isEmpty()) << "VELMORA_SOURCE_DIR is not set";
    // Comparing whole sets works both ways: a file not compiled in fails, and so does a compiled
    // fragment whose source file is gone.
    EXPECT_EQ(fragments_under(compiled_table_root()), fragments_under(source + "/src/i18n/tables"))
        << "a fragment is missing from the build: re-run cmake";
}

TEST(TranslationTables, EveryLanguageHasEveryFragmentAndTranslatesEveryEnglishKey) {
    // These are the tables as the files give them, before JezikSistem completes them from English.
    // On completed tables a missing German, Spanish or Serbian text could not be seen, because
    // English would already fill its place.
    const auto defined = load_defined_tables();
    const auto& english = defined.tables.at("english");
    std::set<QString> english_fragments;
    for (const auto& name : QDir(compiled_table_root() + "/english").entryList({"*.json"}, QDir::Files)) english_fragments.insert(name);
    for (const auto code : kLanguageCodes) {
        if (code == kEnglish) continue;
        const std::string language(code);
        const QDir folder(compiled_table_root() + "/" + QString::fromStdString(language));
        for (const auto& name : english_fragments) EXPECT_TRUE(folder.exists(name)) << language << " lacks " << name.toStdString();

        const auto& table = defined.tables.at(language);
        // at() throws for a language without an entry, so a new language needs one in
        // kLeftToEnglish, even if it is empty.
        const auto& left = kLeftToEnglish.at(language);
        // `untranslated` takes English keys that the language lacks without being excused.
        // `given_anyway` takes excused keys that have a text after all, which keeps kLeftToEnglish
        // up to date. `unknown` takes keys that neither English nor kWithoutEnglish has.
        std::vector<std::string> untranslated, unknown, given_anyway;
        for (const auto& [key, text] : english) {
            const bool held = table.count(key) > 0;
            if (!held && !left.count(key)) untranslated.push_back(key);
            if (held && left.count(key)) given_anyway.push_back(key);
        }
        for (const auto& [key, text] : table) {
            if (!english.count(key) && !kWithoutEnglish.count(key)) unknown.push_back(key);
        }
        EXPECT_TRUE(untranslated.empty()) << language << " has no text for " << ::testing::PrintToString(untranslated);
        EXPECT_TRUE(given_anyway.empty()) << language << " should leave these to English: " << ::testing::PrintToString(given_anyway);
        EXPECT_TRUE(unknown.empty()) << language << " holds keys English lacks: " << ::testing::PrintToString(unknown);
    }
}

TEST(TranslationTables, KeyInTwoFragmentsIsReported) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath("english");
    // The ASSERT inside leaves just this lambda, not the test; a file that could not be written
    // would then show in the counts below.
    const auto write = [&](const char* name, const char* text) {
        QFile file(dir.path() + "/english/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // The four files give three problems: "greska" stands in both a and b, c is not valid JSON,
    // and the value in d is a number instead of a text.
    write("a.json", R"({"greska": "Error", "samo_a": "A"})");
    write("b.json", R"({"greska": "Mistake", "samo_b": "B"})");
    write("c.json", R"({"broken": )");
    write("d.json", R"({"number": 5})");

    const auto defined = load_defined_tables(dir.path());
    ASSERT_EQ(defined.problems.size(), 3U) << ::testing::PrintToString(defined.problems);
    // The duplicate is expected as the first problem, so problems are listed in the order of the
    // file names. The same order decides which text is kept, and the other keys of b.json are
    // still taken.
    EXPECT_NE(defined.problems[0].find("greska"), std::string::npos);
    const auto& english = defined.tables.at("english");
    EXPECT_EQ(english.at("greska"), "Error") << "the first fragment keeps the key";
    EXPECT_EQ(english.at("samo_b"), "B");
    EXPECT_FALSE(defined.tables.count("srpski")) << "a language without a folder has no table";
}

TEST(TranslationTables, EveryKeyTheSourceLooksUpHasAnEnglishText) {
    const QString source = source_dir();
    ASSERT_FALSE(source.isEmpty()) << "VELMORA_SOURCE_DIR is not set";
    // Held by value, so it does not depend on how long the result of the call lives.
    const auto english = load_defined_tables().tables.at("english");
    // A lookup call whose first argument is a string literal, or a field's
    // label whose key is one.
    const QRegularExpression call(
        R"re((?<![A-Za-z0-9_])((?:get_prevod_sa_parametrima|format_prevod|get_prevod|prevod|lookup_text|keyed_field)\s*\(|FieldLabel\s*\{)\s*"((?:[^"\\\n]|\\.)*)")re");
    // The pattern matches calls whose first argument is written as a literal, even when it stands
    // on the next line. A key that reaches the lookup through a variable is not seen, so this test
    // does not vouch for it. The check before the name keeps longer identifiers that merely end in
    // a lookup's name from matching.
    std::map<std::string, std::string> missing;  // key -> where
    int scanned = 0;
    QDirIterator files(source + "/src", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        auto matches = call.globalMatch(text);
        while (matches.hasNext()) {
            const auto match = matches.next();
            const std::string key = match.captured(2).toStdString();
            // Counted before known keys are passed over, so zero can only mean that the pattern or
            // the folder no longer fits the source.
            ++scanned;
            if (english.count(key) || kKeysNoTableHolds.count(key)) continue;
            const auto line = text.left(match.capturedStart()).count('\n') + 1;
            // emplace leaves an existing entry alone, so a key missing in several places is
            // reported with the first one scanned.
            missing.emplace(key, QDir(source).relativeFilePath(path).toStdString() + ":" + std::to_string(line));
        }
    }
    EXPECT_GT(scanned, 0) << "the scan found no lookups at all";
    EXPECT_TRUE(missing.empty()) << "keys without an English text: " << ::testing::PrintToString(missing);
}

}  // namespace
}  // namespace vlx::i18n
