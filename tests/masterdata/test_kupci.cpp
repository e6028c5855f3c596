// The customers page's logic: the customer code, the add with its two
// refusals, the edit that refuses a customer no longer there, the delete,
// and each committed: the list and its log entry stored together, never
// over rows that could not be read, a failed save told from a refusal.
#include "masterdata/kupci.h"

#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/process_state.h"
#include "core/utils_storage.h"
#include "support/masterdata_builders.h"
#include "support/workdir.h"

namespace vlx::masterdata {
namespace {

using core::DataSetId;
using test::make_customer;

// The customers as the change leaves `kupci`.
Json after(const CustomerOutcome& outcome, const Json& kupci) {
    // Applies the change to rows in memory, so the outcome is checked without a store. Pass the
    // same list the outcome was made from.
    return outcome.change.applied_to(DataSetId::kupci, kupci);
}

// The change's one log entry.
const core::LogEntry& logged(const CustomerOutcome& outcome) {
    // A wrong count is reported but does not stop the test; at() then throws on an empty log
    // instead of reading past its end. The reference points into the outcome, which must outlive
    // it.
    EXPECT_EQ(outcome.change.logs.size(), 1U);
    return outcome.change.logs.at(0);
}

// Blanks surround the address, e-mail and both numbers so that trimming shows in the result, while
// the blank inside the phone number has to survive it.
CustomerForm typed(std::string naziv) {
    return CustomerForm{{fields::NAZIV, std::move(naziv)}, {fields::ADRESA, " Nova 5 "},   {fields::TELEFON, "064 555"},
                        {fields::EMAIL, " a@b.rs "},       {fields::PIB, " 123 "},         {fields::MATICNI_BROJ, " 456 "}};
}

// The stored record of the fields `given` names: its code, every field of
// the description in order (those it does not name empty), its date.
Json stored_customer(const Json& given) {
    // The code and date are read with at(), so an expectation that forgets one throws, whereas a
    // forgotten field merely counts as empty.
    Json record{{"sifra_kupca", given.at("sifra_kupca")}};
    for (const RecordField& f : CUSTOMER_FIELDS) record[std::string(f.key)] = given.value(std::string(f.key), "");
    record["datum_dodavanja"] = given.at("datum_dodavanja");
    return record;
}

// The log details of the fields `given` names, the others empty, and the page.
Json logged_customer(const Json& given) {
    Json details = Json::object();
    for (const RecordField& f : CUSTOMER_FIELDS) {
        // A field's log name can differ from its stored key: the customer's name is "naziv" in the
        // record but "kupac" in the log. Expectations passed here must use the log names.
        const std::string name(f.log_name());
        details[name] = given.value(name, "");
    }
    details["tab"] = "Kupci";
    return details;
}

// The old name picks the record and the form holds what replaces its fields, the name included, so
// the two differ when a customer is renamed.
CustomerEdit edit(std::string stari_naziv, CustomerForm form) {
    return CustomerEdit{.stari_naziv = std::move(stari_naziv), .form = std::move(form)};
}

TEST(SifraKupca, FollowsTheLargestCode) {
    struct Case {
        const char* behaviour;
        Json kupci;
        const char* sifra;
    };
    // The next code is the largest readable one plus one, padded with zeros to six digits. Codes 1
    // and 7 give 000008, where counting the records would give 000003. "K-9", a record without a
    // code and a bare string add nothing, so 3 stays the largest and 000004 follows. Six digits is
    // a least width, not a limit: 999999 leads to seven.
    const Case cases[] = {
        {"first customer", Json::array(), "000001"},
        {"after the largest, not the count", Json::array({make_customer("000001", "A"), make_customer("000007", "B")}),
         "000008"},
        {"a code that does not read is passed over",
         Json::array({make_customer("000003", "A"), make_customer("K-9", "B"), {{"naziv", "C"}}, "no record"}),
         "000004"},
        {"a code stored as a number", Json::array({{{"naziv", "A"}, {"sifra_kupca", 12}}}), "000013"},
        {"blanks around a code", Json::array({make_customer(" 41 ", "A")}), "000042"},
        {"past 999999 the code grows", Json::array({make_customer("999999", "A")}), "1000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(sifra_kupca(c.kupci), c.sifra) << c.behaviour;
}

TEST(DodajKupca, AppendsTheTrimmedRecord) {
    // The only code here is 4, so the new customer gets 000005. The bare string is no customer,
    // yet an add must leave it where it stands.
    const Json kupci = Json::array({make_customer("000004", "Kupac Čačak"), "no record"});
    // The date is passed in, so the expected record does not depend on the day the test runs.
    const auto added = customer_added(kupci, typed("  Kupac Niš  "), "2025-03-14");
    ASSERT_TRUE(added.ok());
    const Json list = after(*added, kupci);
    ASSERT_EQ(list.size(), 3U);
    EXPECT_EQ(list[1], "no record") << "other elements are written back";
    EXPECT_TRUE(added->change.sets.empty()) << "appended, not the list written whole";
    EXPECT_EQ(list[2], stored_customer({{"sifra_kupca", "000005"},
                                        {"naziv", "Kupac Niš"},
                                        {"adresa", "Nova 5"},
                                        {"telefon", "064 555"},
                                        {"email", "a@b.rs"},
                                        {"pib", "123"},
                                        {"maticni_broj", "456"},
                                        {"datum_dodavanja", "2025-03-14"}}));
    // The log of an add carries the trimmed values, unlike that of an edit, which keeps the name
    // and address as typed.
    const core::LogEntry& log = logged(*added);
    EXPECT_EQ(log.tip_operacije, "Dodavanje");
    EXPECT_EQ(log.opis, "Dodat kupac: Kupac Niš");
    // The details hold the fields and the page, but neither the new code nor the date.
    EXPECT_EQ(log.detalji, logged_customer({{"kupac", "Kupac Niš"},
                                            {"adresa", "Nova 5"},
                                            {"telefon", "064 555"},
                                            {"email", "a@b.rs"},
                                            {"pib", "123"},
                                            {"maticni_broj", "456"}}));
    EXPECT_EQ(added->shown.message, "Customer 'Kupac Niš' has been successfully added!!");
}

TEST(DodajKupca, NamesAreComparedExactly) {
    const Json kupci = Json::array({make_customer("000001", "Kupac Čačak")});
    struct Case {
        const char* behaviour;
        const char* naziv;
        const char* refusal;  // nullptr: added
    };
    // The name is trimmed first and compared afterwards. Three blanks therefore count as empty,
    // and "  Kupac Čačak " meets the stored name, while a different case or a doubled blank inside
    // makes a new customer. "007" is taken as text.
    const Case cases[] = {
        {"empty", "", "unesite_naziv_kupca"},
        {"blanks only", "   ", "unesite_naziv_kupca"},
        {"the same name", "Kupac Čačak", "kupac_vec_postoji"},
        {"the same name with blanks around", "  Kupac Čačak ", "kupac_vec_postoji"},
        {"another letter case", "KUPAC ČAČAK", nullptr},
        {"other blanks inside", "Kupac  Čačak", nullptr},
        {"digits with leading zeros", "007", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const auto added = customer_added(kupci, typed(c.naziv), "2025-03-14");
        // The refusal is checked by its key, so a reworded translation does not matter here. A
        // null refusal means the list must grow from one customer to two.
        if (c.refusal) {
            ASSERT_FALSE(added.ok());
            EXPECT_EQ(added.error().key, c.refusal);
        } else {
            ASSERT_TRUE(added.ok());
            EXPECT_EQ(after(*added, kupci).size(), 2U);
        }
    }
}

TEST(IzmeniKupca, ReplacesTheFirstRecordOfTheOldName) {
    // "Beta" stands at indexes 1 and 3 with different codes, so the test can tell which one was
    // replaced. "Gama" has neither code nor date.
    const Json kupci = Json::array({make_customer("000001", "Alfa"), make_customer("000002", "Beta", "2025-02-02"),
                                    {{"naziv", "Gama"}}, make_customer("000009", "Beta")});
    // The form leaves out the e-mail and both numbers, and the expected record has them empty. An
    // edit writes every field of the description, so a caller must pass the full form to keep the
    // old values.
    const CustomerForm form{{fields::NAZIV, " Beta Nova "}, {fields::ADRESA, "Adresa 1 "}, {fields::TELEFON, "011"}};
    const auto edited = customer_edited(kupci, edit("Beta", form));
    ASSERT_TRUE(edited.ok());
    const Json list = after(*edited, kupci);
    EXPECT_TRUE(edited->change.sets.empty()) << "the record replaced in its place";
    // The code 000002 and the date 2025-02-02 come from the old record; the form has no say in
    // them.
    EXPECT_EQ(list[1], stored_customer({{"sifra_kupca", "000002"},
                                        {"naziv", "Beta Nova"},
                                        {"adresa", "Adresa 1"},
                                        {"telefon", "011"},
                                        {"datum_dodavanja", "2025-02-02"}}));
    EXPECT_EQ(list[3], kupci[3]) << "only the first of the name";
    const core::LogEntry& log = logged(*edited);
    EXPECT_EQ(log.tip_operacije, "Izmena");
    // Only the stored record is trimmed. The log and the message repeat " Beta Nova " with its
    // blanks, hence two blanks after the colon.
    EXPECT_EQ(log.opis, "Izmenjen kupac:  Beta Nova ") << "the name as typed";
    EXPECT_EQ(log.detalji["adresa"], "Adresa 1 ");
    EXPECT_EQ(log.detalji["tab"], "Kupci");
    EXPECT_EQ(edited->shown.message, "Customer ' Beta Nova ' has been successfully modified!");

    // "Alfa" already exists at index 0, and an add would be refused for it; an edit lets the
    // rename through.
    const auto without_code = customer_edited(kupci, edit("Gama", CustomerForm{{fields::NAZIV, "Alfa"}}));
    ASSERT_TRUE(without_code.ok()) << "the new name is not tested";
    const Json renamed = after(*without_code, kupci);
    // A record without a code or date gets empty ones: an edit does not draw a new code or fill in
    // today's date.
    EXPECT_EQ(renamed[2]["sifra_kupca"], "");
    EXPECT_EQ(renamed[2]["datum_dodavanja"], "");
    EXPECT_EQ(renamed[2]["naziv"], "Alfa");
}

TEST(IzmeniKupca, ACustomerNoLongerThereIsRefused) {
    const Json kupci = Json::array({make_customer("000001", "Alfa")});
    // The form itself is valid, so the refusal can only come from the old name, and no record is
    // added in its place.
    const auto edited = customer_edited(kupci, edit("Beta", typed("Beta 2")));
    ASSERT_FALSE(edited.ok());
    EXPECT_EQ(edited.error().key, "kupac_nije_pronadjen");
    EXPECT_EQ(edited.error().text(), "Customer not found");

    // The lookup gives an error for a missing name and otherwise the whole record, from which the
    // code is read below.
    EXPECT_FALSE(pronadji_kupca(kupci, "alfa").ok()) << "names compare exactly";
    ASSERT_TRUE(pronadji_kupca(kupci, "Alfa").ok());
    EXPECT_EQ(pronadji_kupca(kupci, "Alfa").value()["sifra_kupca"], "000001");
}

TEST(ObrisiKupca, RemovesEveryRecordOfTheName) {
    const Json kupci = Json::array({make_customer("000001", "Alfa"), make_customer("000002", "Beta"), "no record",
                                    make_customer("000003", "Alfa")});
    // A delete hands back its outcome directly, with no refusal to test for first.
    const auto deleted = customer_deleted(kupci, "Alfa");
    // Both "Alfa" records go, and so does the bare string: unlike an add, a delete leaves only
    // "Beta".
    EXPECT_EQ(after(deleted, kupci), (Json::array({kupci[1]})));
    const core::LogEntry& log = logged(deleted);
    EXPECT_EQ(log.tip_operacije, "Brisanje");
    EXPECT_EQ(log.opis, "Obrisan kupac: Alfa");
    // The details name the customer under a key of their own, "naziv_kupca", and none of the other
    // fields.
    EXPECT_EQ(log.detalji, (Json{{"naziv_kupca", "Alfa"}, {"tab", "Kupci"}}));
    EXPECT_EQ(deleted.shown.message, "Customer 'Alfa' has been successfully deleted!");
}

class StoredKupciTest : public test::WorkdirTest {
protected:
    // Reads through the store and not through an owner, so the tests see what was really written.
    static Json stored(DataSetId id) { return core::load_set(id).data; }
    // A new working folder and store, for the next case of a table.
    void fresh() {
        // The order matters. Process state is dropped before its folder goes, and the old folder
        // is released before the new one is made; a plain assignment would build the new one while
        // the old still existed.
        core::reset_process_state();
        workdir_.reset();
        workdir_ = std::make_unique<test::TempWorkdir>();
    }
};

TEST_F(StoredKupciTest, TheListAndItsLogEntryAreStoredAndTheOwnerHoldsThem) {
    core::SetsOwner sets;
    // The owner loads the customers before the commit. The log set is not loaded, yet its entry is
    // still stored.
    sets.load({DataSetId::kupci});
    // The operation is passed as a function with its form after it; the commit runs it and stores
    // the change it returns.
    const auto added = core::commit(sets, dodaj_kupca, CustomerForm{{fields::NAZIV, "Alfa"}, {fields::ADRESA, "Glavna 1"}});
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(added.shown.message, "Customer 'Alfa' has been successfully added!!");
    const Json kupci = stored(DataSetId::kupci);
    ASSERT_EQ(kupci.size(), 1u);
    EXPECT_EQ(kupci[0]["sifra_kupca"], "000001");
    // The owner's copy must follow the store, so the next operation starts from the new list
    // without loading again.
    EXPECT_EQ(sets.get(DataSetId::kupci), kupci);
    const Json log = stored(DataSetId::logovi);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["opis"], "Dodat kupac: Alfa");
}

TEST_F(StoredKupciTest, RefusalsWriteNothing) {
    const Json kupci = Json::array({make_customer("000001", "Alfa")});
    struct Case {
        const char* name;
        const char* customer;
        std::function<void()> arrange;
        std::string key;
        std::string text;  // a part of the refusal's text
    };
    // The first case uses the stored name, so the operation itself refuses. The other two use
    // "Beta", which the operation would accept, so there the refusal must come from reading or
    // saving.
    const Case cases[] = {
        {"the operation refuses", "Alfa", [] {}, "kupac_vec_postoji", "Customer already exists!"},
        {"the list could not be read", "Beta", [] { test::corrupt_set(DataSetId::kupci); }, "podaci_nisu_sacuvani",
         "Not saved: the stored data could not be read"},
        {"the store refuses", "Beta", [] { test::refuse_saves(DataSetId::kupci); }, "podaci_nisu_sacuvani", "saving refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts clean, so damaged rows or a refusing store do not carry over into the
        // next.
        fresh();
        test::store_set(DataSetId::kupci, kupci);
        // Runs after the good list is stored and before the owner loads: there must be rows to
        // damage, and the load has to meet the damage.
        c.arrange();
        // Rows are counted, not loaded, because in the second case they cannot be read. The count
        // is taken after the arranging, so it is the state the commit finds.
        const int rows = test::row_count(DataSetId::kupci);
        core::SetsOwner sets;
        sets.load({DataSetId::kupci});
        const auto refused = core::commit(sets, dodaj_kupca, CustomerForm{{fields::NAZIV, c.customer}});
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().key, c.key);
        EXPECT_THAT(refused.error().text(), ::testing::HasSubstr(c.text));
        // Both kinds of failure make ok() false; this flag tells them apart, true only when the
        // operation said no.
        EXPECT_EQ(refused.refused, c.key != "podaci_nisu_sacuvani") << "the operation's own refusal, not the store's";
        EXPECT_EQ(test::row_count(DataSetId::kupci), rows) << "the stored rows are still there";
        // The list and its log entry are stored together or not at all, so a refused add leaves no
        // trace in the log either.
        EXPECT_TRUE(stored(DataSetId::logovi).empty());
    }
}

}  // namespace
}  // namespace vlx::masterdata
