// The shared file replaced under an open window by another office's file (a
// file server's restore renames it over the old one, or copies it into it):
// a second office was set up from a copy of this one's file and each made a
// receipt and an income since, so the sets they changed count the same
// writes in both files. The window reads what the file now holds before its
// next operation, and each office's work stays in the file it was made on.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/utils_storage.h"
#include "finance/finance_changes.h"
#include "stock/stock_movements.h"
#include "support/stock_builders.h"
#include "support/workdir.h"
#include "support/workstations.h"

namespace vlx::finance {
namespace {

using core::DataSetId;
namespace fs = std::filesystem;

constexpr const char* kNow = "2026-03-01 09:00:00";
constexpr const char* KARTON = "100001";
constexpr const char* LEPAK = "100002";
constexpr double OPENING = 1000.0;

core::Status receive(core::LoadedSets& sets, const std::string& code, const std::string& naziv, int units) {
    const stock::MovementForm form{.materijal = naziv + " (" + code + ")",
                                   .naziv = naziv,
                                   .sifra_proizvoda = code,
                                   .kolicina = std::to_string(units),
                                   .datum = "2026-03-01"};
    return core::commit(sets, stock::dodaj_ulaz_zalihe, form).status;
}

// A collected income of `amount` on account 160-1, described as "Uplata <name>".
core::Status income(core::LoadedSets& sets, const std::string& name, double amount) {
    const std::string total = std::to_string(static_cast<int>(amount));
    const FinanceForm typed{.opis = "Uplata " + name,
                            .sifra_proizvoda = KARTON,
                            .subjekt = "Kupac A",
                            .datum = "2026-03-01",
                            .osnovica = total,
                            .pdv_procenat = "0",
                            .pdv_iznos = "0",
                            .ukupan_iznos = total,
                            .bankovni_racun = "B - 160-1",
                            .status = "Collected"};
    return commit(sets, add_record, NewRecordForm{.vrsta = Vrsta::prihod, .polja = typed}).status;
}

double quantity(const Json& zalihe, const char* code) {
    return zalihe.contains(code) ? core::number_field(zalihe[code], "kolicina") : -1.0;
}

// The records by the names their descriptions give them.
std::vector<std::string> record_ids(const Json& records) {
    std::vector<std::string> ids;
    for (const Json& r : records) ids.push_back(core::text_of(r, "opis").substr(std::string("Uplata ").size()));
    return ids;
}

enum class Replaced { renamed_over, copied_into };

class ReplacedShareFile : public test::WorkdirTest {
protected:
    void SetUp() override {
        WorkdirTest::SetUp();
        // A shared file is made before the program opens it.
        SQLite::Database("velmora.db", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        workdir_->write("config.ini", "[DATABASE]\nshare_folder_mode = true\n");
        Json cenovnik = Json::parse(R"([
            {"sifra_proizvoda": "100001", "naziv": "Karton A", "cena": 2.0, "jedinica": "kom", "tip_proizvoda": "Material"},
            {"sifra_proizvoda": "100002", "naziv": "Lepak B", "cena": 5.0, "jedinica": "kg", "tip_proizvoda": "Material"}])");
        Json zalihe = test::make_stock({test::EntrySpec(KARTON, {test::LotSpec(100000, 2.0, "2026-01-01")}, {}, 2.0, "Karton A"),
                                        test::EntrySpec(LEPAK, {test::LotSpec(50, 5.0, "2026-01-01")}, {}, 5.0, "Lepak B")});
        Json accounts = Json::array({Json{{"broj", "160-1"},
                                          {"banka", "B"},
                                          {"naziv", "Tekući"},
                                          {"stanje", OPENING},
                                          {"valuta", "RSD"},
                                          {"allow_negative_balance", false},
                                          {"transakcije", Json::array()}}});
        Json empty = Json::array();
        ASSERT_TRUE(core::save_set(DataSetId::cenovnik, cenovnik).ok());
        ASSERT_TRUE(core::save_set(DataSetId::zalihe, zalihe).ok());
        ASSERT_TRUE(core::save_set(DataSetId::bankovni_racuni, accounts).ok());
        ASSERT_TRUE(core::save_set(DataSetId::finansije, empty).ok());
        ASSERT_TRUE(core::save_set(DataSetId::logovi, empty).ok());
    }
    void TearDown() override {
        fs::current_path(workdir_->path().toStdString());
        WorkdirTest::TearDown();
    }
    // Runs `work` with the other office's folder as the working folder.
    void in_other_office(const std::function<void()>& work) const {
        fs::current_path(workdir_->file("office_b"));
        work();
        fs::current_path(workdir_->path().toStdString());
    }
};

TEST_F(ReplacedShareFile, EachOfficesWorkStaysInTheFileItWasMadeOn) {
    struct Case {
        const char* name;
        Replaced how;
        bool refresh_first;  // the window's refresh comes before its next operation
    };
    for (const Case& c : {Case{"renamed over, then a receipt", Replaced::renamed_over, false},
                          Case{"renamed over, then a refresh", Replaced::renamed_over, true},
                          Case{"copied into, then a receipt", Replaced::copied_into, false},
                          Case{"copied into, then a refresh", Replaced::copied_into, true}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        core::SetsOwner window;
        window.load();
        // The second office starts from a copy of this file.
        fs::create_directory("office_b");
        fs::copy_file("velmora.db", "office_b/velmora.db");
        fs::copy_file("config.ini", "office_b/config.ini");

        // One receipt and one income in each office.
        ASSERT_TRUE(receive(window, KARTON, "Karton A", 5));
        ASSERT_TRUE(income(window, "PRI_A1", 100));
        in_other_office([] {
            core::SetsOwner office_b;
            office_b.load();
            ASSERT_TRUE(receive(office_b, LEPAK, "Lepak B", 7));
            ASSERT_TRUE(income(office_b, "PRI_B1", 200));
        });
        // The sets both offices changed now count the same writes in both
        // files: only their stamps tell the files apart.
        for (const DataSetId id : {DataSetId::zalihe, DataSetId::finansije, DataSetId::bankovni_racuni}) {
            const auto here = core::read_set_mark(id);
            std::optional<core::SetMark> there;
            in_other_office([&] { there = core::read_set_mark(id); });
            ASSERT_TRUE(here && there);
            EXPECT_EQ(here->writes, there->writes);
            EXPECT_EQ(here->rows, there->rows);
            EXPECT_EQ(here->sequence, there->sequence);
            EXPECT_NE(here->stamp, there->stamp);
        }

        if (c.how == Replaced::renamed_over)
            fs::rename("office_b/velmora.db", "velmora.db");
        else
            fs::copy_file("office_b/velmora.db", "velmora.db", fs::copy_options::overwrite_existing);

        if (c.refresh_first) {
            window.reload_changed();
            EXPECT_DOUBLE_EQ(quantity(window.get(DataSetId::zalihe), LEPAK), 57.0) << "the refresh read the stock again";
            EXPECT_EQ(record_ids(window.get(DataSetId::finansije)), std::vector<std::string>{"PRI_B1"});
        }
        ASSERT_TRUE(receive(window, KARTON, "Karton A", 10));
        ASSERT_TRUE(income(window, "PRI_A2", 50));

        // The file in place holds the other office's work and this window's
        // work since: nothing of the file it replaced.
        const Json zalihe = test::stored_set(DataSetId::zalihe);
        EXPECT_DOUBLE_EQ(quantity(zalihe, KARTON), 100010.0);
        EXPECT_DOUBLE_EQ(quantity(zalihe, LEPAK), 57.0);
        const Json records = test::stored_set(DataSetId::finansije);
        EXPECT_EQ(record_ids(records), (std::vector<std::string>{"PRI_B1", "PRI_A2"}));
        const Json accounts = test::stored_set(DataSetId::bankovni_racuni);
        ASSERT_EQ(accounts.size(), 1u);
        double recorded = 0.0;
        for (const Json& r : records) recorded += core::number_field(r, "ukupan_iznos");
        EXPECT_DOUBLE_EQ(core::number_field(accounts[0], "stanje"), OPENING + recorded);
        EXPECT_DOUBLE_EQ(core::number_field(accounts[0], "stanje"), OPENING + 250.0);
        EXPECT_EQ(accounts[0]["transakcije"].size(), 2u);
        // What the window holds is what the file holds.
        EXPECT_EQ(window.get(DataSetId::zalihe), zalihe);
        EXPECT_EQ(window.get(DataSetId::finansije), records);
    }
}

}  // namespace
}  // namespace vlx::finance
