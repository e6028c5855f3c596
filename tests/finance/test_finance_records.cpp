// Finance records and their bank postings as service cases: additions,
// status changes, edits and deletions against accounts with and without the
// negative-balance rule, then the overview, VAT, search, export and legend.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <QDir>

#include "finance/bank_accounts.h"
#include "finance/finance_changes.h"
#include "finance/finance_records.h"
#include "finance/record_fields.h"
#include "core/numbers.h"
#include "core/text.h"
#include "i18n/jezici.h"
#include "support/workdir.h"
#include "support/xlsx_reader.h"

using namespace vlx::finance;
using vlx::Json;

namespace {

// Runs the finance services on records and accounts built in memory, without a page. A posting
// function leaves the accounts it is given unchanged and returns a posting, mostly wrapped in a
// result that may carry a refusal instead; applied_to() then makes the new accounts from the old
// ones. A record names its account by a reference that ends in the number, and its status decides
// whether money moves. The other tests follow the form's fields into the record, list and log, and
// check sums, search and export. Postings get this fixed time, so they do not depend on the clock.
constexpr const char* kNow = "2026-03-01 09:00:00";

// The flag is a plain bool here and is stored in each account, so the postings meet an explicit
// rule and not the default for a missing flag.
Json account(const std::string& broj, double stanje, bool allow_negative, const std::string& banka = "Banka") {
    return Json{{"broj", broj},   {"banka", banka}, {"naziv", "Tekući"},
                {"stanje", stanje}, {"valuta", "RSD"}, {"allow_negative_balance", allow_negative},
                {"transakcije", Json::array()}};
}

// The net equals the total and the VAT is zero, so one number fixes what a posting moves; the
// overview test sets VAT afterwards. An expense gets a customer key too, which a test that needs a
// supplier must replace. The record names no currency unless a test adds one.
Json record(const std::string& tip, double total, const std::string& status, const std::string& racun,
            const std::string& opis = "Stavka") {
    return Json{{"id", "X_1"},          {"tip", tip},         {"opis", opis},
                {"sifra_proizvoda", "123456"}, {"kupac", "Kupac A"}, {"datum", "2026-03-01"},
                {"osnovica", total},     {"pdv_procenat", 0},  {"pdv_iznos", 0.0},
                {"ukupan_iznos", total}, {"bankovni_racun", racun}, {"status", status}};
}

double balance(const Json& accounts, std::size_t i = 0) { return accounts[i]["stanje"].get<double>(); }

class FinanceRecordsTest : public vlx::test::WorkdirTest {};

TEST_F(FinanceRecordsTest, RecordFromTheFormIsCheckedAndKeepsWhatWasTyped) {
    // Stands in for the generator of product codes. It is used when the form's code is empty, as
    // below, where the record ends up with 654321.
    const auto code = [] { return std::string("654321"); };
    // The form is filled by position, so a member added or moved in FinanceForm can shift these
    // texts without a compile error. The amounts disagree on purpose: 20 percent of 100 would be a
    // VAT of 20 and a total of 120, but 0 and 100 were typed and must be kept.
    FinanceForm form{" Prodaja ", "", " Kupac A ", "2026-03-01", "100", "20", "0", "100", "B - 1", "RSD",
                     "Collected", ""};
    const auto r = build_record(Vrsta::prihod, form, "PRI_1", code);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->at("opis"), "Prodaja");
    EXPECT_EQ(r->at("sifra_proizvoda"), "654321");
    EXPECT_EQ(r->at("kupac"), "Kupac A");
    EXPECT_FALSE(r->contains("dobavljac"));
    EXPECT_FALSE(r->contains("kategorija"));
    EXPECT_NEAR(r->at("pdv_iznos").get<double>(), 0, 1e-12);  // stored as typed, not recomputed
    EXPECT_NEAR(r->at("ukupan_iznos").get<double>(), 100, 1e-12);

    // The same form saved as an expense puts its one subject entry under dobavljac instead of
    // kupac. The category key is present even though nothing was typed for it.
    const auto e = build_record(Vrsta::rashod, form, "RAS_1", code);
    ASSERT_TRUE(e.ok());
    EXPECT_EQ(e->at("dobavljac"), "Kupac A");
    EXPECT_TRUE(e->contains("kategorija"));
    EXPECT_FALSE(e->contains("kupac"));

    struct Case {
        const char* name;
        FinanceForm form;
        const char* key;
    };
    // A missing description or net has its own refusal, apart from the one for an amount that
    // cannot be read. Blanks alone count as no description. An empty VAT amount is refused on an
    // addition, whereas an edit can read a blank amount as 0.
    const Case refused[] = {
            {"no description", {"  ", "", "", "", "100", "20", "20", "120", "", "", "", ""},
             "molimo_popunite_opis_i_osnovicu"},
            {"no net amount", {"A", "", "", "", "", "20", "20", "120", "", "", "", ""},
             "molimo_popunite_opis_i_osnovicu"},
            {"total does not read", {"A", "", "", "", "100", "20", "20", "x", "", "", "", ""},
             "molimo_unesite_ispravne_brojcani_vrednosti"},
            {"empty VAT amount does not read", {"A", "", "", "", "100", "20", "", "120", "", "", "", ""},
             "molimo_unesite_ispravne_brojcani_vrednosti"},
    };
    for (const auto& c : refused) {
        const auto x = build_record(Vrsta::prihod, c.form, "PRI_2", code);
        ASSERT_FALSE(x.ok()) << c.name;
        EXPECT_EQ(x.error().key, c.key) << c.name;
    }
}

TEST_F(FinanceRecordsTest, AmountsReadAsTheAutomaticVatReadsThemAndARefusalNamesTheField) {
    const auto code = [] { return std::string("654321"); };
    // Fixes all but the four amounts, so a refusal in this test can come only from one of them.
    const auto with = [](const char* osnovica, const char* procenat, const char* pdv, const char* ukupno) {
        return FinanceForm{"Prodaja", "1", "", "2026-03-01", osnovica, procenat, pdv, ukupno, "", "RSD", "", ""};
    };
    struct Case {
        const char* name;
        FinanceForm form;
        const char* shown;  // the refusal as the page shows it
    };
    // Each row has exactly one unreadable amount, so the refusal can name just that field. A comma
    // is accepted neither for thousands nor for decimals: 1,000 read as a thousand would be stored
    // beside a VAT of 0.20 that belongs to a net of 1.
    const Case refused[] = {
            {"a net of 1,000 beside the VAT and total computed for 1", with("1,000", "20", "0.20", "1.20"),
             "Please enter valid numeric values! Base amount: 1,000"},
            {"a VAT with a decimal comma", with("1", "20", "0,20", "1.20"),
             "Please enter valid numeric values! VAT: 0,20"},
            {"a total with an exponent", with("1", "20", "0.20", "1.2e0"),
             "Please enter valid numeric values! Total amount: 1.2e0"},
            {"a rate with thousands", with("1", "1,000", "0.20", "1.20"),
             "Please enter valid numeric values! VAT %: 1,000"},
    };
    for (const auto& c : refused) {
        const auto x = build_record(Vrsta::prihod, c.form, "PRI_3", code);
        ASSERT_FALSE(x.ok()) << c.name;
        EXPECT_EQ(x.error().key, "molimo_unesite_ispravne_brojcani_vrednosti") << c.name;
        // The key is the same for all four fields; only the finished text tells them apart, with
        // the field's heading followed by what was typed.
        EXPECT_EQ(poruka(x.error()), c.shown) << c.name;
    }
    // Shows what is still accepted: blanks around the number, a sign in front, and a decimal point
    // with no digit before it. The rate of -20 passes, so reading an amount sets no lower limit at
    // zero.
    const auto taken = build_record(Vrsta::prihod, with(" 1000.50 ", "-20", ".5", "+1200"), "PRI_4", code);
    ASSERT_TRUE(taken.ok());
    EXPECT_DOUBLE_EQ(taken->at("osnovica").get<double>(), 1000.5);
    EXPECT_DOUBLE_EQ(taken->at("pdv_procenat").get<double>(), -20.0);
    EXPECT_DOUBLE_EQ(taken->at("pdv_iznos").get<double>(), 0.5);
    EXPECT_DOUBLE_EQ(taken->at("ukupan_iznos").get<double>(), 1200.0);
}

// The automatic VAT fills nothing for a base whose total cannot be stored;
// the save then names the limit, not the VAT field left empty.
TEST_F(FinanceRecordsTest, ABaseWhoseTotalCannotBeStoredIsRefusedNamingTheLimit) {
    // The net alone fits under the limit of 9999999999999.99. With 20 percent added the total is
    // 11999999999998.8, which does not. VAT and total are empty, just as the automatic VAT leaves
    // them when it refuses.
    const FinanceForm form{"Prodaja", "1", "", "2026-03-01", "9999999999999", "20", "", "", "", "RSD", "", ""};
    const Json stored{{"id", "PRI_1"}, {"tip", "PRIHOD"}, {"opis", "Prodaja"}, {"osnovica", 1.0}};
    struct Case {
        const char* language;
        const char* shown;
    };
    const Case cases[] = {
            {"english", "Total amount: the number is too large; at most 9999999999999.99 can be stored"},
            {"srpski", "Ukupan iznos: broj je prevelik; najviše 9999999999999.99 može da se sačuva"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The fixture is torn down and set up by hand so that each language starts from a fresh
        // one. The language is chosen only after SetUp(), so the new setup cannot overwrite the
        // choice.
        TearDown();
        SetUp();
        const std::string language = c.language;
        // The source holds its own copy of the language, because it may be asked again after this
        // iteration's string is gone.
        vlx::i18n::set_company_record_source([language] { return Json{{"jezik", language}}; });
        // The returned value is dropped; the call is made for its effect, after the new source is
        // set and before the first message is built.
        vlx::i18n::get_jezik_sistem();
        // Confirms the starting point of the case: the automatic VAT does refuse this net, which
        // is why the form has no VAT and no total.
        ASSERT_FALSE(auto_vat(form.osnovica, form.pdv_procenat).ok());
        const auto added = build_record(Vrsta::prihod, form, "PRI_3", [] { return std::string("654321"); });
        ASSERT_FALSE(added.ok());
        EXPECT_EQ(added.error().key, "broj_prevelik");
        EXPECT_EQ(poruka(added.error()), c.shown);
        // An edit reads blank amounts as 0, so the limit has to be checked before the two empty
        // fields are taken as typed zeros.
        const auto edited = apply_edit(stored, Vrsta::prihod, form);
        ASSERT_FALSE(edited.ok()) << "an edit would store a VAT and total of 0";
        EXPECT_EQ(poruka(edited.error()), c.shown);
    }
}

TEST_F(FinanceRecordsTest, AnEditReadsAmountsAsTheAdditionReadsThem) {
    const Json stored{{"id", "PRI_1"}, {"tip", "PRIHOD"}, {"opis", "Prodaja"}, {"osnovica", 1.0},
                      {"pdv_procenat", 20.0}, {"pdv_iznos", 0.2}, {"ukupan_iznos", 1.2}};
    const auto with = [](const char* osnovica, const char* procenat, const char* pdv, const char* ukupno) {
        return FinanceForm{"Prodaja", "1", "", "2026-03-01", osnovica, procenat, pdv, ukupno, "", "RSD", "", ""};
    };
    struct Case {
        const char* name;
        FinanceForm form;
        const char* shown;  // the refusal as the page shows it; empty when taken
        double osnovica;
    };
    // The refusals match those of an addition word for word. The difference is the last row: an
    // edit takes a blank net as 0, while an addition with no net is refused. The blank VAT in the
    // same row is taken as well.
    const Case cases[] = {
            {"a net of 1,000 is refused naming the field", with("1,000", "20", "0.20", "1.20"),
             "Please enter valid numeric values! Base amount: 1,000", 0},
            {"a VAT with a decimal comma", with("1", "20", "0,20", "1.20"),
             "Please enter valid numeric values! VAT: 0,20", 0},
            {"a total with an exponent", with("1", "20", "0.20", "1.2e0"),
             "Please enter valid numeric values! Total amount: 1.2e0", 0},
            {"a point decimal is taken", with(" 1000.50 ", "20", "200.10", "1200.60"), "", 1000.5},
            {"a blank field still reads as 0", with("", "20", "", "1.20"), "", 0.0},
    };
    for (const auto& c : cases) {
        const auto edited = apply_edit(stored, Vrsta::prihod, c.form);
        // Looks at the first character of the text, so an empty string means that the edit is
        // expected to be taken.
        if (*c.shown) {
            ASSERT_FALSE(edited.ok()) << c.name;
            EXPECT_EQ(poruka(edited.error()), c.shown) << c.name;
        } else {
            ASSERT_TRUE(edited.ok()) << c.name;
            EXPECT_DOUBLE_EQ(edited->at("osnovica").get<double>(), c.osnovica) << c.name;
        }
    }
}

TEST_F(FinanceRecordsTest, PostingOnAddition) {
    struct Case {
        const char* name;
        Json record;
        Json account;
        std::string refusal;
        double balance_after;
        std::string kind;
    };
    // Income is added whatever the balance; an expense is held to the account's rule. 100 - 120 =
    // -20 is refused or stored depending on the flag alone. 0.1 + 0.2 is slightly more than 0.3 in
    // doubles, so that account ends a hair from zero and the check allows 1e-9. In the reference
    // with two separators only the part after the last one, 160-123, names the account.
    const Case cases[] = {
            {"income goes in without limit", record("PRIHOD", 80, "Collected", "Banka - 1"), account("1", 0, false),
             "", 80, "PRIHOD"},
            {"expense 120 on 100 that may not go negative is refused",
             record("RASHOD", 120, "Paid", "Banka - 1"), account("1", 100, false), "nema_dovoljno_sredstava_na_racunu",
             100, ""},
            {"expense 120 on 100 that may go negative leaves -20", record("RASHOD", 120, "Paid", "Banka - 1"),
             account("1", 100, true), "", -20, "RASHOD"},
            {"expense that empties the account exactly", record("RASHOD", 0.3, "Paid", "Banka - 1"),
             account("1", 0.1 + 0.2, false), "", 0, "RASHOD"},
            {"a bank name with the separator posts to the number",
             record("PRIHOD", 10, "Collected", "Banka - Filijala 2 - 160-123"),
             account("160-123", 0, false, "Banka - Filijala 2"), "", 10, "PRIHOD"},
            {"unknown account", record("PRIHOD", 10, "Collected", "Banka - 9"), account("1", 0, false),
             "bankovni_racun_nije_pronadjen", 0, ""},
    };
    for (const auto& c : cases) {
        const Json accounts = Json::array({c.account});
        const auto p = post_on_addition(accounts, c.record, kNow);
        // A refused posting holds nothing to apply, so these rows end at the key check.
        if (!c.refusal.empty()) {
            ASSERT_FALSE(p.ok()) << c.name;
            EXPECT_EQ(p.error().key, c.refusal) << c.name;
            continue;
        }
        ASSERT_TRUE(p.ok()) << c.name;
        // Gives a changed copy; accounts is const and keeps the balance from before the posting.
        const Json after = p->applied_to(accounts);
        EXPECT_NEAR(balance(after), c.balance_after, 1e-9) << c.name;
        const Json& t = after[0]["transakcije"].back();
        EXPECT_EQ(t["tip"], c.kind) << c.name;
        // The transaction's text is put together from the kind and the record's description, for
        // example "PRIHOD: Stavka".
        EXPECT_EQ(t["opis"], c.kind + ": Stavka") << c.name;
        EXPECT_NEAR(t["stanje_nakon"].get<double>(), c.balance_after, 1e-9) << c.name;
    }
    // Having no accounts at all is reported under a key of its own, apart from a reference that
    // matches none of the existing accounts.
    EXPECT_EQ(post_on_addition(Json::array(), record("PRIHOD", 1, "Collected", "B - 1"), kNow).error().key,
              "nema_bankovnih_racuna");
}

// The one description of the record's fields reaches every place that
// spells them out: each field typed into the form is stored under its key,
// opens the edit window as typed, shows in its column of the list and is
// named in the addition's log, for the kind of record that carries it, and
// no record carries a field of the other kind.
TEST_F(FinanceRecordsTest, EveryDescribedFieldGoesFromTheFormToTheRecordTheListAndTheLog) {
    // The values agree with each other: 20 percent of 100 is 20, and the total is 120. at() throws
    // for a key that is not listed, so a new amount field in RECORD_FIELDS has to get a value here
    // too.
    const std::map<std::string_view, std::string> amounts = {
            {"osnovica", "100"}, {"pdv_procenat", "20"}, {"pdv_iznos", "20"}, {"ukupan_iznos", "120"}};
    // Text fields carry their own key, so a value that lands in the wrong field shows up. The date
    // gets a real date instead of such a text.
    const auto typed_value = [&](const RecordField& f) {
        if (f.kind == FieldKind::amount) return amounts.at(f.key);
        if (f.key == "datum") return std::string("2026-03-01");
        return "typed " + std::string(f.key);
    };
    // The code field is typed in this test, so the generator's 999999 should not appear; if it
    // did, the comparison with the typed code would fail.
    const auto no_code = []() -> vlx::core::Result<std::string> { return std::string("999999"); };
    for (const Vrsta vrsta : {Vrsta::prihod, Vrsta::rashod}) {
        SCOPED_TRACE(vrsta == Vrsta::prihod ? "income" : "expense");
        FinanceForm form;
        // f.typed is a pointer to a member of FinanceForm, and it is null for a field that has no
        // entry. It must be tested before it is used, here and in the checks below.
        for (const RecordField& f : RECORD_FIELDS)
            if (f.typed && carries(f, vrsta)) form.*f.typed = typed_value(f);
        const auto r = build_record(vrsta, form, "ID_1", no_code);
        ASSERT_TRUE(r) << r.error().text();
        // From the one record come the edit form, the list row and the log entry, and the loop
        // then compares each described field across all three.
        const FinanceForm opened = edit_form_of(*r, vrsta);
        const Row row = finance_row(*r);
        const vlx::core::LogEntry log = addition_log(vrsta, *r);
        for (const RecordField& f : RECORD_FIELDS) {
            SCOPED_TRACE(std::string(f.key));
            // A field of the other kind must be absent and not merely empty, so an income record
            // has no key for the supplier.
            if (!carries(f, vrsta)) {
                EXPECT_FALSE(r->contains(f.key));
                continue;
            }
            ASSERT_TRUE(r->contains(f.key));
            const bool amount = f.kind == FieldKind::amount;
            // Amounts are compared as numbers because the edit window may write them differently
            // from what was typed, such as 100.00 for 100. Texts must match exactly.
            if (f.typed && amount) {
                EXPECT_DOUBLE_EQ((*r)[f.key].get<double>(), std::stod(form.*f.typed));
                EXPECT_DOUBLE_EQ(std::stod(opened.*f.typed), std::stod(form.*f.typed));
            } else if (f.typed) {
                EXPECT_EQ((*r)[f.key], form.*f.typed);
                EXPECT_EQ(opened.*f.typed, form.*f.typed);
            }
            // A negative column means that the field is not in the list, and the test also keeps
            // the number from being used as an index.
            if (f.column >= 0) {
                EXPECT_EQ(row[static_cast<std::size_t>(f.column)],
                          amount ? vlx::core::format_two_decimals((*r)[f.key].get<double>())
                                 : vlx::core::text_of(*r, f.key));
            }
            // An empty log name means that the field is left out of the addition's log.
            if (!f.logged.empty()) {
                EXPECT_EQ(log.detalji[std::string(f.logged)], (*r)[f.key]);
            }
        }
    }
    // One heading per column the fields name, the shared one naming both.
    const auto columns = list_columns();
    ASSERT_EQ(columns.size(), BROJ_KOLONA);
    // Column 4 serves both kinds of record, so its heading joins the two subject fields and cannot
    // come from just one of them.
    EXPECT_EQ(columns[4].heading, "Subject (Customer/Supplier)");
}

TEST_F(FinanceRecordsTest, StatusPostings) {
    struct Case {
        const char* name;
        std::string tip, from, to;
        double start;
        bool allow_negative;
        std::string refusal;
        double balance_after;
        std::string kind;  // empty: nothing moved
    };
    // The record's total is 80 in each row. Collecting income or taking back an expense adds it;
    // the opposite changes subtract it and are held to the rule: 100 - 80 = 20 passes, 50 - 80 =
    // -30 is refused. Money moves only between the fixed status values, so a change from
    // "Naplaćeno" to "Collected" leaves the 5 alone.
    const Case cases[] = {
            {"income collected", "PRIHOD", "Not Collected", "Collected", 0, false, "", 80, "PRIHOD"},
            {"income uncollected", "PRIHOD", "Collected", "Not Collected", 100, false, "", 20, "Otkazan prihod"},
            {"income 80 on 50 cannot be set back", "PRIHOD", "Collected", "Not Collected", 50, false,
             "otkazivanje_ce_dovesti_do_negativnog_stanja", 50, ""},
            {"expense paid", "RASHOD", "Not Paid", "Paid", 100, false, "", 20, "RASHOD"},
            {"expense paid beyond the balance", "RASHOD", "Not Paid", "Paid", 50, false,
             "nema_dovoljno_sredstava_na_racunu", 50, ""},
            {"expense unpaid", "RASHOD", "Paid", "Not Paid", 0, false, "", 80, "Otkazan rashod"},
            {"same status moves nothing", "PRIHOD", "Collected", "Collected", 5, false, "", 5, ""},
            {"status outside the fixed values moves nothing", "PRIHOD", "Naplaćeno", "Collected", 5, false, "", 5,
             ""},
    };
    for (const auto& c : cases) {
        const Json accounts = Json::array({account("1", c.start, c.allow_negative)});
        // The old and new status are passed on their own, and the record still holds the old one,
        // as it does before the change is stored.
        const auto p = post_status_change(accounts, record(c.tip, 80, c.from, "Banka - 1"), c.from, c.to, kNow);
        if (!c.refusal.empty()) {
            ASSERT_FALSE(p.ok()) << c.name;
            EXPECT_EQ(p.error().key, c.refusal) << c.name;
            continue;
        }
        ASSERT_TRUE(p.ok()) << c.name;
        // A change that moves nothing is a success with moved set to false, not a refusal, and
        // applying it leaves the balance as it was.
        EXPECT_EQ(p->moved, !c.kind.empty()) << c.name;
        const Json after = p->applied_to(accounts);
        EXPECT_NEAR(balance(after), c.balance_after, 1e-9) << c.name;
        if (!c.kind.empty()) {
            EXPECT_EQ(after[0]["transakcije"].back()["tip"], c.kind) << c.name;
        }
    }
}

TEST_F(FinanceRecordsTest, RefusalTextsNameTheShortfall) {
    // Taking 80 back from 50 would leave -30, so the text must name the 30.00 that is missing and
    // not the record's 80.
    const auto p = post_status_change(Json::array({account("1", 50, false)}),
                                      record("PRIHOD", 80, "Collected", "Banka - 1"), "Collected", "Not Collected",
                                      kNow);
    ASSERT_FALSE(p.ok());
    EXPECT_NE(poruka(p.error()).find("RSD 30.00"), std::string::npos) << poruka(p.error());

    // An expense that is refused names two amounts, what is needed and what the account holds,
    // here 120.00 and 100.00.
    const auto e = post_on_addition(Json::array({account("1", 100, false)}),
                                    record("RASHOD", 120, "Paid", "Banka - 1"), kNow);
    ASSERT_FALSE(e.ok());
    const std::string text = poruka(e.error());
    EXPECT_NE(text.find("RSD 120.00"), std::string::npos) << text;
    EXPECT_NE(text.find("RSD 100.00"), std::string::npos) << text;

    // With no matching account the message shows the number cut out of the reference, so "Banka -
    // 7" appears as 7.
    const auto missing = post_status_change(Json::array({account("1", 0, true)}),
                                            record("PRIHOD", 1, "Collected", "Banka - 7"), "Collected",
                                            "Not Collected", kNow);
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(poruka(missing.error()).find(": 7"), std::string::npos);
}

TEST_F(FinanceRecordsTest, ARecordPaidInAnotherCurrencyThanItsAccountsIsRefused) {
    // No value erases the key, while an empty string is stored as it is. The two must stay apart:
    // a missing currency counts as RSD, an empty one switches the comparison off.
    const auto in = [](Json a, std::optional<std::string> valuta) {
        if (valuta)
            a["valuta"] = *valuta;
        else
            a.erase("valuta");
        return a;
    };
    // The field's name is a parameter because an expense with several items keeps its payment
    // currency under valuta_placanja instead of valuta.
    const auto paid_in = [](Json r, const char* field, const std::string& valuta) {
        r[field] = valuta;
        return r;
    };
    const Json expense = record("RASHOD", 60000, "Paid", "Banka - 1");
    struct Case {
        const char* name;
        Json record;
        Json account;
        std::string refused_with;  // the account's currency named, empty: passes
    };
    // The comparison ignores letter case and outer blanks, so " rsd " equals RSD. It is skipped
    // when the record names no currency, when the account's currency is empty, or when the record
    // names no account. In the refused rows the expected text is the account's currency, not the
    // record's.
    const Case cases[] = {
            {"the same currency", paid_in(expense, "valuta", "RSD"), in(account("1", 0, true), "RSD"), ""},
            {"letter case makes no other currency", paid_in(expense, "valuta", " rsd "), in(account("1", 0, true), "RSD"),
             ""},
            {"an expense in dinars from a euro account", paid_in(expense, "valuta", "RSD"),
             in(account("1", 0, true), "EUR"), "EUR"},
            {"an account without a stored currency keeps dinars", paid_in(expense, "valuta", "EUR"),
             in(account("1", 0, true), std::nullopt), "RSD"},
            {"a multi-item expense's payment currency", paid_in(expense, "valuta_placanja", "USD"),
             in(account("1", 0, true), "RSD"), "RSD"},
            {"a record that names no currency", expense, in(account("1", 0, true), "EUR"), ""},
            {"an account whose currency was left empty", paid_in(expense, "valuta", "EUR"),
             in(account("1", 0, true), ""), ""},
            {"a record without an account", paid_in(record("RASHOD", 1, "Paid", ""), "valuta", "RSD"),
             in(account("1", 0, true), "EUR"), ""},
    };
    for (const auto& c : cases) {
        // The returned optional holds a refusal when the currencies differ, so an empty one means
        // that the record may be posted.
        const auto refused = currency_mismatch(Json::array({c.account}), c.record);
        if (c.refused_with.empty()) {
            EXPECT_FALSE(refused) << c.name;
            continue;
        }
        ASSERT_TRUE(refused) << c.name;
        EXPECT_EQ(refused->key, "valuta_razlicita_od_racuna") << c.name;
        EXPECT_EQ(refused->params["valuta_racuna"], c.refused_with) << c.name;
        const std::string text = poruka(*refused);
        // The message has to name the currency of the payment, the currency of the account and the
        // account's number.
        EXPECT_NE(text.find(payment_currency(c.record)), std::string::npos) << text;
        EXPECT_NE(text.find("(" + c.refused_with + ")"), std::string::npos) << text;
        EXPECT_NE(text.find("account 1"), std::string::npos) << text;
    }

    // Settling such a record moves nothing; taking back what an older
    // version posted still can.
    const Json euro = Json::array({in(account("1", 100, true), "EUR")});
    const Json income = paid_in(record("PRIHOD", 80, "Not Collected", "Banka - 1"), "valuta", "RSD");
    // The direction comes from the two status arguments; the record itself is the same in both
    // calls. Moving to collected is refused for the currency, while moving back is allowed and
    // takes the plain number off: 100 - 80 = 20.
    const auto settled = post_status_change(euro, income, "Not Collected", "Collected", kNow);
    ASSERT_FALSE(settled.ok());
    EXPECT_EQ(settled.error().key, "valuta_razlicita_od_racuna");
    const auto taken_back = post_status_change(euro, income, "Collected", "Not Collected", kNow);
    ASSERT_TRUE(taken_back.ok());
    EXPECT_DOUBLE_EQ(balance(taken_back->applied_to(euro)), 20);
}

TEST_F(FinanceRecordsTest, DeletionReversesWithoutTheRule) {
    struct Case {
        const char* name;
        Json record;
        Json account;
        bool moved;
        double balance_after;
        std::string kind;
    };
    // Deletion is not held to the negative-balance rule: 50 - 80 = -30 is stored on an account
    // that may not go negative. Extra blanks around the number in the reference do not matter. An
    // unsettled record and an account that no longer exists both give a posting that moves
    // nothing.
    const Case cases[] = {
            {"collected income 80 on 50 leaves -30", record("PRIHOD", 80, "Collected", "Banka - 1"),
             account("1", 50, false), true, -30, "BRISANJE_PRIHODA"},
            {"paid expense comes back", record("RASHOD", 80, "Paid", "Banka - 1"), account("1", 0, false), true, 80,
             "BRISANJE_RASHODA"},
            {"reference with blanks finds the account", record("PRIHOD", 80, "Collected", "Banka -  1 "),
             account("1", 100, false), true, 20, "BRISANJE_PRIHODA"},
            {"unsettled moves nothing", record("PRIHOD", 80, "Not Collected", "Banka - 1"), account("1", 50, false),
             false, 50, ""},
            {"deleted account is passed over", record("PRIHOD", 80, "Collected", "Banka - 9"), account("1", 50, false),
             false, 50, ""},
    };
    for (const auto& c : cases) {
        const Json accounts = Json::array({c.account});
        // The posting is returned directly and not in a result, because a deletion has no refusal
        // to report; moved tells whether an account changed.
        const auto p = reverse_on_deletion(accounts, c.record, kNow);
        EXPECT_EQ(p.moved, c.moved) << c.name;
        const Json after = p.applied_to(accounts);
        EXPECT_NEAR(balance(after), c.balance_after, 1e-9) << c.name;
        if (c.moved) {
            const Json& t = after[0]["transakcije"].back();
            EXPECT_EQ(t["tip"], c.kind) << c.name;
            // The record's description is prefixed with "Brisanje: " before the kind is put in
            // front of it, which gives texts such as "BRISANJE_PRIHODA: Brisanje: Stavka".
            EXPECT_EQ(t["opis"], c.kind + ": Brisanje: Stavka") << c.name;
        }
    }
}

TEST_F(FinanceRecordsTest, AnEditLeavesTheAccountsAsDeleteThenAdd) {
    // Built by a lambda that is called on the spot, so start can be const. Each account gets one
    // earlier transaction, without which the check at the end of the loop could not tell whether
    // an edit keeps the history.
    const Json start = [] {
        Json accounts = Json::array({account("1", 1000, false), account("2", 0, false)});
        for (Json& held : accounts) held["transakcije"].push_back(Json{{"opis", "earlier"}, {"iznos", 1.0}});
        return accounts;
    }();
    struct Case {
        const char* name;
        Json old_record, new_record;
        std::string refusal;
        double first, second;
    };
    // An edit counts as taking back the old record and posting the new one. 1000 - 100 + 150 =
    // 1050, and moving 100 of income to the second account leaves 900 and 100. Raising an expense
    // from 100 to 1200 would end at 1000 + 100 - 1200 = -100 and is refused. The second account
    // holds 0, so taking 100 of income off it is refused under the cancellation's key.
    const Case cases[] = {
            {"collected income 100 to 150 moves +50", record("PRIHOD", 100, "Collected", "B - 1"),
             record("PRIHOD", 150, "Collected", "B - 1"), "", 1050, 0},
            {"same total and account moves nothing", record("PRIHOD", 100, "Collected", "B - 1"),
             record("PRIHOD", 100, "Collected", "B -  1"), "", 1000, 0},
            {"account change moves the money across", record("PRIHOD", 100, "Collected", "B - 1"),
             record("PRIHOD", 100, "Collected", "B - 2"), "", 900, 100},
            {"status set to collected posts it", record("PRIHOD", 100, "Not Collected", "B - 1"),
             record("PRIHOD", 100, "Collected", "B - 1"), "", 1100, 0},
            {"unsettled edits move nothing", record("RASHOD", 100, "Not Paid", "B - 1"),
             record("RASHOD", 500, "Not Paid", "B - 2"), "", 1000, 0},
            {"expense raised beyond the balance is refused", record("RASHOD", 100, "Paid", "B - 1"),
             record("RASHOD", 1200, "Paid", "B - 1"), "nema_dovoljno_sredstava_na_racunu", 1000, 0},
            {"income moved off an account it would overdraw", record("PRIHOD", 100, "Collected", "B - 2"),
             record("PRIHOD", 100, "Collected", "B - 1"), "otkazivanje_ce_dovesti_do_negativnog_stanja", 1000, 0},
            {"new account unknown", record("PRIHOD", 100, "Not Collected", "B - 1"),
             record("PRIHOD", 100, "Collected", "B - 9"), "bankovni_racun_nije_pronadjen", 1000, 0},
    };
    for (const auto& c : cases) {
        const auto p = post_edit(start, c.old_record, c.new_record, kNow);
        if (!c.refusal.empty()) {
            ASSERT_FALSE(p.ok()) << c.name;
            EXPECT_EQ(p.error().key, c.refusal) << c.name;
            continue;
        }
        ASSERT_TRUE(p.ok()) << c.name << ": " << p.error().key;
        const Json after = p->applied_to(start);
        EXPECT_NEAR(balance(after, 0), c.first, 1e-9) << c.name;
        EXPECT_NEAR(balance(after, 1), c.second, 1e-9) << c.name;
        // Only the accounts whose balance moved are given again.
        std::size_t moved = 0;
        // Compares whole accounts, so a change in the balance or in the transactions counts once
        // per account. An edit that moves nothing must therefore have no amended account at all.
        for (std::size_t i = 0; i < start.size(); ++i) moved += after[i] != start[i] ? 1 : 0;
        EXPECT_EQ(p->amended.size(), moved) << c.name;
        // Each moved account keeps every transaction it had, the edit's after them.
        for (std::size_t i = 0; i < start.size(); ++i)
            for (std::size_t t = 0; t < start[i]["transakcije"].size(); ++t)
                EXPECT_EQ(after[i]["transakcije"][t], start[i]["transakcije"][t]) << c.name;
    }
}

TEST_F(FinanceRecordsTest, EditedThenDeletedIncomeLeavesTheAccountWhereItWas) {
    Json accounts = Json::array({account("1", 500, false)});
    const Json added = record("PRIHOD", 100, "Collected", "Banka - 1");
    // 500 + 100 = 600. Each posting is applied at once, because the next one has to start from the
    // new balance.
    accounts = post_on_addition(accounts, added, kNow)->applied_to(accounts);
    Json edited = added;
    edited["ukupan_iznos"] = 150.0;
    // The old and the edited record are both passed, and the balance moves by their difference:
    // 600 + 50 = 650.
    accounts = post_edit(accounts, added, edited, kNow)->applied_to(accounts);
    EXPECT_NEAR(balance(accounts), 650, 1e-9);
    // The deletion gets the edited record, since 150 is what the account now carries. Taking back
    // the first version's 100 would leave 550 instead of 500.
    accounts = reverse_on_deletion(accounts, edited, kNow).applied_to(accounts);
    EXPECT_NEAR(balance(accounts), 500, 1e-9);
}

TEST_F(FinanceRecordsTest, OverviewSumsBySettledStatus) {
    // The second income has a status outside the fixed values, and it is summed with the
    // uncollected ones: 120 collected and 60 not, 180 in all.
    Json records = Json::array({record("PRIHOD", 120, "Collected", ""), record("PRIHOD", 60, "Naplaćeno", ""),
                                record("RASHOD", 50, "Paid", ""), record("RASHOD", 10, "Not Paid", "")});
    // The helper stores a VAT of zero, so these two are set by hand. The VAT to pay is that of the
    // income less that of the expense, 20 - 5 = 15.
    records[0]["pdv_iznos"] = 20.0;
    records[2]["pdv_iznos"] = 5.0;
    const Pregled p = finansijski_pregled(records);
    EXPECT_NEAR(p.ukupni_prihodi, 180, 1e-9);
    EXPECT_NEAR(p.naplaceni_prihodi, 120, 1e-9);
    EXPECT_NEAR(p.ne_naplaceni_prihodi, 60, 1e-9);
    EXPECT_NEAR(p.placeni_rashodi, 50, 1e-9);
    EXPECT_NEAR(p.ne_placeni_rashodi, 10, 1e-9);
    EXPECT_NEAR(p.pdv_za_placanje, 15, 1e-9);
    // Profit counts settled money only: 120 collected less 50 paid is 70, with the open 60 and 10
    // left out.
    EXPECT_NEAR(p.profit, 70, 1e-9);
    const auto lines = pregled_lines(finansijski_pregled(Json::array()));
    // The overview has a fixed length: even with no records it gives 19 lines, with zeros for the
    // amounts. The ASSERT protects the index 18 below.
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[18].substr(lines[18].size() - 8), "RSD 0.00");
}

TEST_F(FinanceRecordsTest, AutomaticVat) {
    struct Case {
        const char* base;
        const char* rate;
        std::optional<std::pair<std::string, std::string>> shown;
    };
    // An empty base or rate counts as 0 and blanks around a number are ignored, so the user may
    // fill the fields in one by one. No value means a refusal: a decimal comma or a letter is not
    // read as 0. 20 percent of 1000 gives 200.00 and 1200.00, both as text with two decimals.
    const Case cases[] = {
            {"1000", "20", std::make_pair("200.00", "1200.00")},
            {"1000", "", std::make_pair("0.00", "1000.00")},
            {" 1000 ", " 20 ", std::make_pair("200.00", "1200.00")},
            {"", "", std::make_pair("0.00", "0.00")},
            {"12,5", "20", std::nullopt},
            {"100", "x", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto v = auto_vat(c.base, c.rate);
        // Stops the test when the two disagree, so c.shown holds a value wherever v does below.
        ASSERT_EQ(v.ok(), c.shown.has_value()) << c.base << "/" << c.rate;
        if (v) {
            EXPECT_EQ(v->pdv, c.shown->first) << c.base;
            EXPECT_EQ(v->ukupno, c.shown->second) << c.base;
        }
    }
}

TEST_F(FinanceRecordsTest, SearchRowsChoicesAndLegend) {
    Json income = record("PRIHOD", 1200, "Collected", "", "Šećer");
    Json expense = record("RASHOD", 5, "Paid", "", "Folija");
    // Turns the helper's record into one like a real expense, which carries a supplier and no
    // customer.
    expense.erase("kupac");
    expense["dobavljac"] = "Dobavljač Ž";
    // The needle is trimmed and matched without regard to case, for Š, Ć and Ž as well as for
    // plain letters, and it may be only a part of the text. The subject is found under either key,
    // and "prihod" matches through the record's kind.
    EXPECT_TRUE(matches_search(income, search_needle(" ŠEĆ ")));
    EXPECT_TRUE(matches_search(expense, search_needle("dobavljač ž")));
    EXPECT_TRUE(matches_search(income, search_needle("prihod")));
    EXPECT_FALSE(matches_search(expense, search_needle("prihod")));
    EXPECT_FALSE(matches_search(income, search_needle("2026-03-01")));  // dates are not searched

    const Row row = finance_row(income);
    EXPECT_EQ(row[4], "Kupac A");
    EXPECT_EQ(row[8], "1200.00");
    // A record without any of its keys still gives a complete row, with a missing amount shown as
    // zero.
    EXPECT_EQ(finance_row(Json::object())[6], "0.00");

    // Empty names are dropped and a repeated name appears once, in the order of first appearance.
    const Json kupci = Json::array({Json{{"naziv", "A"}}, Json{{"naziv", ""}}, Json{{"naziv", "A"}}, Json{{"naziv", "B"}}});
    EXPECT_EQ(customer_choices(kupci), (std::vector<std::string>{"A", "B"}));
    // The third account has a number but no bank and is left out. The choice "Banka - 1" has the
    // same form as the reference that a record stores.
    const Json accounts = Json::array({account("1", 0, true), account("1", 0, true), Json{{"broj", "2"}}});
    EXPECT_EQ(account_choices(accounts), (std::vector<std::string>{"Banka - 1"}));

    // Of the price list only the material reaches the legend, so 100002 is missing from it;
    // finished goods come from the second list. An item without a code is still listed, with N/A
    // in the code's place.
    const Json cenovnik = Json::array({Json{{"naziv", "Folija"}, {"sifra_proizvoda", "100001"}, {"tip_proizvoda", "Material"}},
                                       Json{{"naziv", "Kutija"}, {"sifra_proizvoda", "100002"}, {"tip_proizvoda", "Finished goods"}}});
    const Json gotovi = Json::array({Json{{"naziv", "Kutija (200001)"}, {"sifra_proizvoda", "200001"}}, Json{{"naziv", "X"}}});
    const std::string legend = legend_text(cenovnik, gotovi);
    EXPECT_NE(legend.find("100001 - Folija"), std::string::npos);
    EXPECT_EQ(legend.find("100002"), std::string::npos);
    EXPECT_NE(legend.find("200001 - Kutija (200001)"), std::string::npos);
    EXPECT_NE(legend.find("N/A - X"), std::string::npos);
}

TEST_F(FinanceRecordsTest, ExportWritesWholeNumbersAsNumbersAndAmountsAsText) {
    // A cell is a number only where the number gives the same text back.
    const std::pair<std::string, bool> numbers[] = {
        {"123456", true}, {"-12", true}, {"0", true}, {"999999999999999", true},
        {"1200.00", false}, {"-", false}, {"", false}, {"+5", false}, {"-0", false}, {"0012", false},
        {"1000000000000000", false}, {"160000000012345678", false}, {std::string(400, '7'), false},
    };
    // The text has to survive the way through a number: 0012 would come back as 12, +5 as 5 and -0
    // as 0. Fifteen digits are still accepted and sixteen are not, since a spreadsheet number
    // keeps only fifteen significant digits. 1200.00 stays text because the number would lose its
    // two decimals.
    for (const auto& [text, number] : numbers) EXPECT_EQ(is_whole_number_text(text), number) << text;

    const std::pair<const char*, const char*> paths[] = {
            {"finansije", "finansije.xlsx"},
            {"izvoz.2025/finansije", "izvoz.2025/finansije.xlsx"},
            {"C:\\izvoz.2025\\finansije", "C:\\izvoz.2025\\finansije.xlsx"},
            {"izvoz/finansije.xlsx", "izvoz/finansije.xlsx"},
            {"izvoz/finansije.2025", "izvoz/finansije.2025"},
    };
    // The extension is added only when the last part of the path has none. A dot in a folder's
    // name does not count, with either kind of slash, and an extension that was typed is kept even
    // if it is not xlsx.
    for (const auto& [chosen, written] : paths) EXPECT_EQ(export_file_path(chosen), written) << chosen;

    const std::string path = QDir::current().absoluteFilePath("f.xlsx").toStdString();
    ASSERT_TRUE(write_export(path, {finance_row(record("PRIHOD", 1200, "Collected", ""))}).ok());
    vlx::test::xlsx::WorkbookReader book(path);
    // The cell's arguments are sheet, row and column, counted from 0, with the headings in row 0
    // and the first record in row 1.
    EXPECT_EQ(book.cell(0, 0, 1).text, "Šifra proizvoda");
    EXPECT_EQ(book.cell(0, 1, 1).kind, vlx::test::xlsx::ReadCell::Kind::number);
    EXPECT_NEAR(book.cell(0, 1, 1).number, 123456, 1e-9);
    // The total is the text 1200.00 in the row and is written as text, while the product code
    // 123456 beside it becomes a number.
    EXPECT_EQ(book.cell(0, 1, 8).kind, vlx::test::xlsx::ReadCell::Kind::text);
    EXPECT_EQ(book.cell(0, 1, 8).text, "1200.00");
    EXPECT_EQ(book.last_row(0), 1);

    // Codes, account numbers and long texts of digits keep every digit.
    Row digits = finance_row(record("PRIHOD", 1200, "Collected", ""));
    // Each value would lose something as a number: the leading zeros of 0012, or the last digits
    // of the long ones. Column 1 gets a plain code that fits, for comparison.
    digits[0] = "0012";
    digits[1] = "300001";
    digits[3] = std::string(400, '4');
    digits[4] = "160000000012345678";
    digits[9] = "12345678901234567890";
    const std::string digits_path = QDir::current().absoluteFilePath("digits.xlsx").toStdString();
    const auto written = write_export(digits_path, {digits});
    ASSERT_TRUE(written.ok()) << written.error().text();
    vlx::test::xlsx::WorkbookReader digits_book(digits_path);
    for (const int c : {0, 3, 4, 9}) {
        EXPECT_EQ(digits_book.cell(0, 1, c).kind, vlx::test::xlsx::ReadCell::Kind::text) << c;
        EXPECT_EQ(digits_book.cell(0, 1, c).text, digits[static_cast<std::size_t>(c)]) << c;
    }
    // The kind of a cell depends on its value and not on its column, so this code is still a
    // number in the same row.
    EXPECT_EQ(digits_book.cell(0, 1, 1).kind, vlx::test::xlsx::ReadCell::Kind::number);
    EXPECT_NEAR(digits_book.cell(0, 1, 1).number, 300001, 1e-9);

    // Stopped halfway or at its last row, the export leaves no file.
    const std::vector<Row> many(700, finance_row(record("PRIHOD", 1200, "Collected", "")));
    const std::string stopped_path = QDir::current().absoluteFilePath("stopped.xlsx").toStdString();
    // 500 stops the export partway through the 700 rows. 700 stops it at the last one, when all
    // the rows have been handed over but the export has not yet reported success.
    for (const std::size_t stop : {std::size_t{500}, std::size_t{700}}) {
        const auto stopped = write_export(stopped_path, many, [stop](std::size_t done, std::size_t total) {
            EXPECT_EQ(total, 700U);
            // The callback is told how many rows are done and how many there are; returning false
            // asks the export to stop. With a stop at 500 it says yes up to 499.
            return done < stop;
        });
        ASSERT_FALSE(stopped.ok()) << stop;
        EXPECT_EQ(stopped.error().key, "izvoz_otkazan");
        // The pattern also catches a leftover whose name merely starts with "stopped", such as a
        // partly written file beside the target, and not just the target itself.
        EXPECT_EQ(QDir::current().entryList({"stopped*"}, QDir::Files), QStringList()) << stop;
    }
}

}  // namespace
