// The customers page's logic: the customer code, the add with its two
// refusals, the edit that refuses a customer no longer there, the delete.
#include "masterdata/kupci.h"

#include <string>

#include <gtest/gtest.h>

#include "support/masterdata_builders.h"

namespace vlx::masterdata {
namespace {

using test::make_customer;

CustomerForm typed(std::string naziv) {
    return CustomerForm{std::move(naziv), " Nova 5 ", "064 555", " a@b.rs ", " 123 ", " 456 "};
}

TEST(SifraKupca, FollowsTheLargestCode) {
    struct Case {
        const char* behaviour;
        Json kupci;
        const char* sifra;
    };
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
    const Json kupci = Json::array({make_customer("000004", "Kupac Čačak"), "no record"});
    const auto added = dodaj_kupca(kupci, typed("  Kupac Niš  "), "2025-03-14");
    ASSERT_TRUE(added.ok());
    ASSERT_EQ(added->kupci.size(), 3U);
    EXPECT_EQ(added->kupci[1], "no record") << "other elements are written back";
    EXPECT_EQ(added->kupci[2], (Json{{"sifra_kupca", "000005"},
                                     {"naziv", "Kupac Niš"},
                                     {"adresa", "Nova 5"},
                                     {"telefon", "064 555"},
                                     {"email", "a@b.rs"},
                                     {"pib", "123"},
                                     {"maticni_broj", "456"},
                                     {"datum_dodavanja", "2025-03-14"}}));
    EXPECT_EQ(added->log.tip_operacije, "Dodavanje");
    EXPECT_EQ(added->log.opis, "Dodat kupac: Kupac Niš");
    EXPECT_EQ(added->log.detalji, (Json{{"kupac", "Kupac Niš"},
                                        {"adresa", "Nova 5"},
                                        {"telefon", "064 555"},
                                        {"email", "a@b.rs"},
                                        {"pib", "123"},
                                        {"maticni_broj", "456"},
                                        {"tab", "Kupci"}}));
    EXPECT_EQ(added->message, "Customer 'Kupac Niš' has been successfully added!!");
}

TEST(DodajKupca, NamesAreComparedExactly) {
    const Json kupci = Json::array({make_customer("000001", "Kupac Čačak")});
    struct Case {
        const char* behaviour;
        const char* naziv;
        const char* refusal;  // nullptr: added
    };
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
        const auto added = dodaj_kupca(kupci, typed(c.naziv), "2025-03-14");
        if (c.refusal) {
            ASSERT_FALSE(added.ok());
            EXPECT_EQ(added.error().key, c.refusal);
        } else {
            ASSERT_TRUE(added.ok());
            EXPECT_EQ(added->kupci.size(), 2U);
        }
    }
}

TEST(IzmeniKupca, ReplacesTheFirstRecordOfTheOldName) {
    const Json kupci = Json::array({make_customer("000001", "Alfa"), make_customer("000002", "Beta", "2025-02-02"),
                                    {{"naziv", "Gama"}}, make_customer("000009", "Beta")});
    const CustomerForm form{" Beta Nova ", "Adresa 1 ", "011", "", "", ""};
    const auto edited = izmeni_kupca(kupci, "Beta", form);
    ASSERT_TRUE(edited.ok());
    EXPECT_EQ(edited->kupci[1], (Json{{"sifra_kupca", "000002"},
                                      {"naziv", "Beta Nova"},
                                      {"adresa", "Adresa 1"},
                                      {"telefon", "011"},
                                      {"email", ""},
                                      {"pib", ""},
                                      {"maticni_broj", ""},
                                      {"datum_dodavanja", "2025-02-02"}}));
    EXPECT_EQ(edited->kupci[3], kupci[3]) << "only the first of the name";
    EXPECT_EQ(edited->log.tip_operacije, "Izmena");
    EXPECT_EQ(edited->log.opis, "Izmenjen kupac:  Beta Nova ") << "the name as typed";
    EXPECT_EQ(edited->log.detalji["adresa"], "Adresa 1 ");
    EXPECT_EQ(edited->log.detalji["tab"], "Kupci");
    EXPECT_EQ(edited->message, "Customer ' Beta Nova ' has been successfully modified!");

    const auto without_code = izmeni_kupca(kupci, "Gama", CustomerForm{"Alfa", "", "", "", "", ""});
    ASSERT_TRUE(without_code.ok()) << "the new name is not tested";
    EXPECT_EQ(without_code->kupci[2]["sifra_kupca"], "");
    EXPECT_EQ(without_code->kupci[2]["datum_dodavanja"], "");
    EXPECT_EQ(without_code->kupci[2]["naziv"], "Alfa");
}

TEST(IzmeniKupca, ACustomerNoLongerThereIsRefused) {
    const Json kupci = Json::array({make_customer("000001", "Alfa")});
    const auto edited = izmeni_kupca(kupci, "Beta", typed("Beta 2"));
    ASSERT_FALSE(edited.ok());
    EXPECT_EQ(edited.error().key, "kupac_nije_pronadjen");
    EXPECT_EQ(edited.error().text(), "Customer not found");

    EXPECT_FALSE(pronadji_kupca(kupci, "alfa").ok()) << "names compare exactly";
    ASSERT_TRUE(pronadji_kupca(kupci, "Alfa").ok());
    EXPECT_EQ(pronadji_kupca(kupci, "Alfa").value()["sifra_kupca"], "000001");
}

TEST(ObrisiKupca, RemovesEveryRecordOfTheName) {
    const Json kupci = Json::array({make_customer("000001", "Alfa"), make_customer("000002", "Beta"), "no record",
                                    make_customer("000003", "Alfa")});
    const auto deleted = obrisi_kupca(kupci, "Alfa");
    EXPECT_EQ(deleted.kupci, (Json::array({kupci[1]})));
    EXPECT_EQ(deleted.log.tip_operacije, "Brisanje");
    EXPECT_EQ(deleted.log.opis, "Obrisan kupac: Alfa");
    EXPECT_EQ(deleted.log.detalji, (Json{{"naziv_kupca", "Alfa"}, {"tab", "Kupci"}}));
    EXPECT_EQ(deleted.message, "Customer 'Alfa' has been successfully deleted!");
}

}  // namespace
}  // namespace vlx::masterdata
