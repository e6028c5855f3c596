// Two workstations on one file: each acts from the lists it held before the
// other's save, and both changes are stored; a change that no longer holds
// is refused as usual with nothing written; an import ended in the middle
// of its commit leaves all of it or none of it.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/process_state.h"
#include "core/utils_storage.h"
#include "masterdata/cenovnik.h"
#include "masterdata/cenovnik_excel.h"
#include "masterdata/kupci.h"
#include "masterdata/product_refs.h"
#include "support/masterdata_builders.h"
#include "support/workdir.h"
#include "support/workstations.h"

namespace vlx::masterdata {
namespace {

using core::DataSetId;
using test::make_customer;
using test::make_item;
using test::stored_set;
using Act = test::Act;

class MasterdataWorkstations : public test::WorkdirTest {
protected:
    // A new working folder and store, for the next case of a table.
    void fresh() {
        // The order matters. The process state goes first, so nothing from the last case is
        // carried over. The old folder is then dropped explicitly, because the assignment alone
        // would create the new folder while the old one still existed.
        core::reset_process_state();
        workdir_.reset();
        workdir_ = std::make_unique<test::TempWorkdir>();
        // Called for its effect, so the store exists before a case writes into it.
        core::storage();
    }
};

// An operation over its form stored as its page stores it.
template <class Operation, class Form>
Act running(const Operation& operation, Form form) {
    // The operation is held by reference and must outlive the Act; the callers below pass
    // namespace-level operations. The form is moved in and owned by the Act, and since the lambda
    // is not mutable, commit gets it as const and the Act can run more than once.
    return [&operation, form = std::move(form)](core::LoadedSets& sets) {
        return core::commit(sets, operation, form).status;
    };
}

// A sheet of (naziv, cena, jedinica) rows, no code column.
core::xlsx::SheetData sheet(const std::vector<std::vector<std::string>>& rows) {
    // Every cell is text, the price included, so an import has to turn "3" into a number itself.
    core::xlsx::SheetData s;
    s.header = {"naziv", "cena", "jedinica"};
    for (const auto& row : rows) {
        std::vector<core::xlsx::CellValue> cells;
        for (const auto& text : row) cells.push_back({core::xlsx::CellValue::Kind::text, text});
        s.rows.push_back(std::move(cells));
    }
    return s;
}

Act importing(const std::vector<std::vector<std::string>>& rows) {
    return running(ucitaj_cenovnik, PriceListImport{.sheet = sheet(rows), .path = "cenovnik.xlsx", .progress = {}});
}

MaterialRow row_of(const Json& item) { return material_row(item); }

// Price and unit are given as text, the way a page's entries hold them. The product type is fixed,
// so cases differ only in the three arguments.
MaterialForm material(std::string naziv, std::string cena, std::string jedinica) {
    return MaterialForm{{fields::NAZIV, std::move(naziv)},
                        {fields::CENA, std::move(cena)},
                        {fields::JEDINICA, std::move(jedinica)},
                        {fields::TIP_PROIZVODA, "Material"}};
}

// The edit of the item's price, as its row shows it.
MaterialEdit priced(const Json& item, std::string cena) {
    // The row records the item as this workstation saw it, while the form starts as a copy of that
    // row with only the price changed. The edit thus carries both what to look for and what to
    // store.
    const MaterialRow row = row_of(item);
    MaterialForm form = material_form(row);
    form.set(fields::CENA, std::move(cena));
    return MaterialEdit{.row = row, .form = std::move(form)};
}

CustomerForm customer(std::string naziv, std::string adresa = "") {
    return CustomerForm{{fields::NAZIV, std::move(naziv)}, {fields::ADRESA, std::move(adresa)}};
}

// The old name finds the record and the form holds the new values, so a rename and a plain change
// of address are built the same way.
CustomerEdit customer_edit(std::string stari_naziv, CustomerForm form) {
    return CustomerEdit{.stari_naziv = std::move(stari_naziv), .form = std::move(form)};
}

std::vector<std::string> names(const Json& list) {
    std::vector<std::string> out;
    // An entry without a name gives an empty string. An entry that is not an object would make
    // value() throw.
    for (const auto& item : list) out.push_back(item.value("naziv", ""));
    return out;
}

TEST_F(MasterdataWorkstations, BothChangesAreStored) {
    const Json karton = make_item("100001", "Karton");
    const Json traka = make_item("100002", "Traka");
    struct Case {
        const char* name;
        Json cenovnik;
        Json kupci;
        Act first, second;  // the second from what it held before the first's save
        std::function<void()> check;
        std::size_t logs = 2;  // a code tool logs nothing
    };
    // The Acts hold only forms and operations and no store data, so the whole table can be built
    // before fresh() replaces the folder for each case.
    const std::vector<Case> cases = {
        {"price-list add and add", Json::array(), Json::array(),
         running(dodaj_materijal, material("Folija", "4", "kom")),
         running(dodaj_materijal, material("Lepak", "3", "kg")),
         [] {
             const Json list = stored_set(DataSetId::cenovnik);
             // Both workstations start from an empty list, in which either item alone would get
             // 100001. The second add has to be numbered again over the first one's result and
             // gets 100002.
             EXPECT_EQ(names(list), (std::vector<std::string>{"Folija", "Lepak"}));
             EXPECT_EQ(list[0]["sifra_proizvoda"], "100001");
             EXPECT_EQ(list[1]["sifra_proizvoda"], "100002") << "the code given again past the first";
         }},
        {"price-list edit and delete", Json::array({karton, traka}), Json::array(),
         running(izmeni_materijal, priced(karton, "11")),
         running(obrisi_materijal, MaterialDeletion{.row = row_of(traka)}),
         [] {
             // The deleting workstation still holds the old price. Writing its whole list back
             // would undo the edit, so a price of 11 shows that the deletion was applied to the
             // current list.
             const Json list = stored_set(DataSetId::cenovnik);
             ASSERT_EQ(list.size(), 1u);
             EXPECT_DOUBLE_EQ(list[0]["cena"].get<double>(), 11.0);
         }},
        {"price-list import and import", Json::array({karton}), Json::array(), importing({{"Lepak", "3", "kg"}}),
         importing({{"Traka", "2", "m"}}),
         [] {
             const Json list = stored_set(DataSetId::cenovnik);
             // Each import began from Karton alone. Had the second stored its own result, Lepak
             // would be gone. The two new codes are compared only with each other, as uniqueness
             // is the point here.
             EXPECT_EQ(names(list), (std::vector<std::string>{"Karton", "Lepak", "Traka"}));
             EXPECT_NE(list[1]["sifra_proizvoda"], list[2]["sifra_proizvoda"]);
         }},
        {"price-list edit and code tool", Json::array({karton, Json{{"naziv", "Lepak"}, {"cena", 3.0}}}),
         Json::array(), running(izmeni_materijal, priced(karton, "11")),
         [](core::LoadedSets& sets) -> core::Status {
             // The code tool takes the held sets directly instead of going through commit, so this
             // lambda turns its outcome into a Status. Lepak has no code, which gives the tool
             // something to change, and the check on changed proves that it did.
             const auto outcome = run_code_tool(CodeTool::azuriraj_sifre_proizvoda, sets);
             if (!outcome) return outcome.error();
             EXPECT_TRUE(outcome->changed);
             return {};
         },
         [] {
             const Json list = stored_set(DataSetId::cenovnik);
             // The tool ran from a list with the old price, so the edited 11 must survive next to
             // the code given to Lepak.
             EXPECT_DOUBLE_EQ(list[0]["cena"].get<double>(), 11.0);
             EXPECT_EQ(list[1]["sifra_proizvoda"], "100000");
         },
         1},
        {"product codes given and an item added", Json::array({Json{{"naziv", "Lepak"}, {"cena", 3.0}}}),
         Json::array(), running(dodaj_materijal, material("Folija", "4", "kom")),
         [](core::LoadedSets& sets) -> core::Status {
             // The tool starts from a list without Folija, which the first workstation has already
             // stored. Both items must remain, with Lepak coded.
             const auto update = run_code_tool(CodeTool::azuriraj_sifre_proizvoda, sets);
             if (!update) return update.error();
             return {};
         },
         [] {
             const Json list = stored_set(DataSetId::cenovnik);
             EXPECT_EQ(names(list), (std::vector<std::string>{"Lepak", "Folija"}));
             EXPECT_EQ(list[0]["sifra_proizvoda"], "100000");
         },
         1},
        {"customers add and add", Json::array(), Json::array({make_customer("000001", "Alfa")}),
         running(dodaj_kupca, customer("Beta")),
         running(dodaj_kupca, customer("Gama")),
         [] {
             // Each workstation knows only code 000001 and would give out 000002. Beta keeps it
             // and Gama has to move on to 000003.
             const Json kupci = stored_set(DataSetId::kupci);
             ASSERT_EQ(kupci.size(), 3u);
             EXPECT_EQ(kupci[1]["sifra_kupca"], "000002");
             EXPECT_EQ(kupci[2]["sifra_kupca"], "000003");
         }},
        {"customers edit and delete", Json::array(),
         Json::array({make_customer("000001", "Alfa"), make_customer("000002", "Beta")}),
         running(izmeni_kupca, customer_edit("Alfa", customer("Alfa", "Nova 2"))),
         running(obrisi_kupca, CustomerDeletion{.naziv = "Beta"}),
         [] {
             const Json kupci = stored_set(DataSetId::kupci);
             ASSERT_EQ(kupci.size(), 1u);
             // The second workstation held Alfa with the old address; the new one shows that
             // deleting Beta did not bring it back.
             EXPECT_EQ(kupci[0]["adresa"], "Nova 2");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the store is filled, because it throws the folder away.
        fresh();
        test::store_set(DataSetId::cenovnik, c.cenovnik);
        test::store_set(DataSetId::kupci, c.kupci);
        // A fatal failure inside the helper leaves only the helper. The wrapper ends the test
        // here, before check() reads list entries that may not exist.
        ASSERT_NO_FATAL_FAILURE(test::expect_both_stored(c.first, c.second));
        c.check();
        EXPECT_EQ(stored_set(DataSetId::logovi).size(), c.logs) << "each operation's log entry";
    }
}

TEST_F(MasterdataWorkstations, AChangeThatNoLongerHoldsIsRefusedWithNothingWritten) {
    const Json karton = make_item("100001", "Karton");
    struct Case {
        const char* name;
        Act first, second;
        std::string key;  // the second's usual refusal
    };
    // In each case the first change removes what the second relies on: the customer to edit, the
    // free name, or the item to edit. The two adds of Beta differ in address, so the refusal rests
    // on the name alone.
    const std::vector<Case> cases = {
        {"a customer deleted meanwhile", running(obrisi_kupca, CustomerDeletion{.naziv = "Alfa"}),
         running(izmeni_kupca, customer_edit("Alfa", customer("Alfa", "Nova 2"))), "kupac_nije_pronadjen"},
        {"a customer name taken meanwhile", running(dodaj_kupca, customer("Beta")),
         running(dodaj_kupca, customer("Beta", "x")), "kupac_vec_postoji"},
        {"an item deleted meanwhile", running(obrisi_materijal, MaterialDeletion{.row = row_of(karton)}),
         running(izmeni_materijal, priced(karton, "11")), "error_material_not_found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        test::store_set(DataSetId::cenovnik, Json::array({karton}));
        test::store_set(DataSetId::kupci, Json::array({make_customer("000001", "Alfa")}));
        ASSERT_NO_FATAL_FAILURE(test::expect_second_refused(
                c.first, c.second, c.key, {DataSetId::cenovnik, DataSetId::kupci},
                [](const core::LoadedSets& b, const std::map<DataSetId, Json>& after_first) {
                    // The log is not among the sets handed to the helper for comparison, so it is
                    // counted here: one entry from the first operation and none from the refused
                    // one.
                    EXPECT_EQ(stored_set(DataSetId::logovi).size(), 1u) << "only the first operation's entry";
                    // Here b is what the second workstation holds after the refusal. It must match
                    // the store as the first left it, so its next change starts from current data.
                    EXPECT_EQ(b.get(DataSetId::kupci), after_first.at(DataSetId::kupci))
                            << "the second holds the current data now";
                }));
    }
}

TEST_F(MasterdataWorkstations, AnImportEndedInTheMiddleLeavesAllOrNothing) {
    test::store_set(DataSetId::cenovnik, Json::array({make_item("100001", "Karton")}));
    // Two rows are imported so that a half-done result can be told apart: Karton with Lepak but
    // without Traka would be neither the old list nor the new one.
    test::expect_all_or_nothing(importing({{"Lepak", "3", "kg"}, {"Traka", "2", "m"}}), {DataSetId::cenovnik});
}

}  // namespace
}  // namespace vlx::masterdata
