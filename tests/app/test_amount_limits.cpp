// Amounts and quantities typed into the forms that store them: a number too
// large for a stored number to hold to the cent is refused naming its field,
// and one just below the limit is still taken.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "accounting/journal_posting.h"
#include "core/numbers.h"
#include "documents/fakture.h"
#include "finance/finance_records.h"
#include "finance/multi_item.h"
#include "masterdata/cenovnik.h"
#include "stock/stock_movements.h"

using vlx::Json;
using vlx::core::Failure;

namespace {

// What a form made of the typed text: nothing, or its refusal.
using Form = std::function<std::optional<Failure>(const std::string& typed)>;

template <class R>
std::optional<Failure> refusal_of(const R& result) {
    if (result.ok()) return std::nullopt;
    return result.error();
}

std::optional<Failure> stock_receipt(const std::string& kolicina) {
    const vlx::stock::MovementForm form{"Karton (000001)", "Karton", "000001", kolicina, "2026-03-01", ""};
    return refusal_of(vlx::stock::dodaj_ulaz_zalihe(form, Json::object(), Json::array(),
                                                     [](std::string_view, const auto&) { return std::string("000001"); }));
}

std::optional<Failure> price_list_price(const std::string& cena) {
    const vlx::masterdata::MaterialForm form{"Karton", "", cena, "kom", ""};
    return refusal_of(vlx::masterdata::dodaj_materijal(form, Json::array(), [] { return std::string("000001"); },
                                                       "2026-03-01", "TXN_1"));
}

vlx::finance::FinanceForm finance_form(const std::string& osnovica, const std::string& ukupno) {
    return {"Prodaja", "1", "", "2026-03-01", osnovica, "0", "0", ukupno, "", "RSD", "", ""};
}

std::optional<Failure> finance_net(const std::string& amount) {
    return refusal_of(vlx::finance::build_record(vlx::finance::Vrsta::prihod, finance_form(amount, "1"), "PRI_1",
                                                 [] { return std::string("000001"); }));
}

std::optional<Failure> finance_total(const std::string& amount) {
    return refusal_of(vlx::finance::build_record(vlx::finance::Vrsta::rashod, finance_form("1", amount), "RAS_1",
                                                 [] { return std::string("000001"); }));
}

std::optional<Failure> finance_edit_total(const std::string& amount) {
    const Json stored{{"id", "PRI_1"}, {"tip", "PRIHOD"}, {"opis", "Prodaja"}, {"ukupan_iznos", 1.0}};
    return refusal_of(vlx::finance::apply_edit(stored, vlx::finance::Vrsta::prihod, finance_form("1", amount)));
}

std::optional<Failure> finance_item(const std::string& kolicina, const std::string& cena) {
    vlx::finance::ItemForm form;
    form.opis = "Kutija";
    form.subjekt = "Kupac A";
    form.bankovni_racun = "Banka - 1";
    form.kolicina = kolicina;
    form.cena_po_jedinici = cena;
    form.pdv_procenat = "0";
    return refusal_of(vlx::finance::build_item(vlx::finance::Vrsta::prihod, form, [] { return std::string("1"); }));
}

std::optional<Failure> journal_side(const std::string& duguje, const std::string& potrazuje) {
    const vlx::accounting::journal::EntryForm form{"2026-03-01", "D1",      "", "", "2410", "",
                                                   duguje,       potrazuje, "RSD", "1"};
    return refusal_of(vlx::accounting::journal::add_draft_entry(form));
}

std::optional<Failure> invoice_line(const std::string& kolicina, const std::string& cena) {
    const vlx::documents::LineInput line{"Kutija", "100001", kolicina, "kom", cena};
    return refusal_of(vlx::documents::sastavi_stavku(line, Json::array(), Json::array()));
}

}  // namespace

TEST(AmountLimits, NumbersTooLargeToStoreAreRefusedNamingTheField) {
    struct Case {
        const char* form;
        Form run;
        const char* field;  // the field's name as the refusal shows it
        bool negative_taken;  // whether the form takes a negative number
    };
    const Case cases[] = {
            {"stock receipt quantity", stock_receipt, "Quantity", false},
            {"price list price", price_list_price, "Price", false},
            {"finance net amount", finance_net, "Base amount", true},
            {"finance total amount", finance_total, "Total amount", true},
            {"finance edit total amount", finance_edit_total, "Total amount", true},
            {"finance item quantity", [](const std::string& t) { return finance_item(t, "1"); }, "Quantity", false},
            {"finance item unit price", [](const std::string& t) { return finance_item("1", t); }, "Unit price",
             false},
            {"journal debit", [](const std::string& t) { return journal_side(t, ""); }, "Debit", false},
            {"journal credit", [](const std::string& t) { return journal_side("", t); }, "Credit", false},
            {"invoice line quantity", [](const std::string& t) { return invoice_line(t, "1"); }, "Quantity", true},
            {"invoice line price", [](const std::string& t) { return invoice_line("1", t); }, "Price", true},
    };
    const std::string too_large[] = {"10000000000000", "1234567890123456789012345678901234567890",
                                     "10000000000000.01"};
    for (const auto& c : cases) {
        const auto below = c.run("9999999999999.99");
        EXPECT_FALSE(below) << c.form << ": the largest amount to the cent is taken: "
                            << (below ? below->text() : std::string());
        for (const std::string& typed : too_large) {
            const auto refused = c.run(typed);
            ASSERT_TRUE(refused) << c.form << " takes " << typed;
            EXPECT_EQ(refused->key, "broj_prevelik") << c.form << " " << typed;
            EXPECT_EQ(refused->text(),
                      std::string(c.field) + ": the number is too large; at most 9999999999999.99 can be stored")
                    << c.form << " " << typed;
        }
        if (c.negative_taken) {
            EXPECT_FALSE(c.run("-9999999999999.99")) << c.form;
            const auto refused = c.run("-10000000000000");
            ASSERT_TRUE(refused) << c.form;
            EXPECT_EQ(refused->key, "broj_prevelik") << c.form;
        }
    }
}
