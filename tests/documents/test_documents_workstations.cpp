// Delivery notes and invoices from two workstations on one file: each side
// acts from what it held before the other's save and both changes are
// stored; a note whose stock, number or note was taken meanwhile is refused
// with its usual message and nothing written; a note's three sets and its
// log entry are stored together or not at all.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/numbers.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "documents/fakture.h"
#include "documents/otpremnice.h"
#include "support/fixed_context.h"
#include "support/stock_builders.h"
#include "support/workdir.h"
#include "support/workstations.h"

namespace vlx::documents {
namespace {

using core::DataSetId;
using test::stored_set;

// Notes are made, and their returned lines dated, on 1 June 2024 at 10:00:00.
const test::FixedContext kContext{QDateTime(QDate(2024, 6, 1), QTime(10, 0, 0))};

// The name is "Kutija" and the price 100 even for material 400001. The code is what decides
// whether finished goods or material is drawn, so tests choose the stock by the code alone.
Json line(const std::string& code, double kolicina) {
    return Json{{"proizvod", "Kutija"}, {"sifra_proizvoda", code}, {"kolicina", kolicina}, {"jedinica", "kom"},
                {"cena", 100.0}};
}

// Buyer and date are fixed, which leaves number and lines as the things that can make two notes
// differ or clash.
NoteForm note_form(const std::string& broj, Json stavke) {
    return NoteForm{.kupac = "Kupac d.o.o.", .datum = "2024-06-01", .broj = broj, .stavke = std::move(stavke)};
}

// Carries one valid line, so an invoice made from it isn't refused for having none; tests vary
// number and buyer.
InvoiceForm invoice_form(const std::string& broj, const std::string& kupac) {
    return InvoiceForm{.kupac = kupac, .datum = "2024-06-01", .broj = broj, .stavke = Json::array({line("200001", 1)})};
}

using Act = test::Act;

// The operation committed by a desk whose clock stands at kContext.
template <class Form, class Op>
Act committing(Op operation, Form form) {
    // Operation and form are captured by copy because the Act runs long after the builder's
    // arguments are gone. The lambda isn't mutable, so one run can't alter the form that a later
    // run would use.
    return [=](core::SetsOwner& sets) {
        // Has to come before the commit, which hands the context to the operation; the dates of
        // the note and of returned lines follow from it.
        sets.set_context(kContext);
        // Just the status is passed on. What the operation would show is dropped, which lets note
        // and invoice operations share the one Act type.
        return core::commit(sets, operation, form).status;
    };
}

Act create_note(const std::string& broj, Json stavke) {
    return committing(&kreiraj_otpremnicu, note_form(broj, std::move(stavke)));
}

// Old and new number are the same, so the edit keeps the note's number and changes its buyer, date
// and lines.
Act edit_note(const std::string& broj, Json stavke) {
    return committing(&izmeni_otpremnicu, NoteEdit{.stari_broj = broj, .izmena = note_form(broj, std::move(stavke))});
}

Act delete_note(const std::string& broj) { return committing(&obrisi_otpremnicu, DocumentChoice{.broj = broj}); }

Act create_invoice(const std::string& broj, const std::string& kupac) {
    return committing(&kreiraj_fakturu, invoice_form(broj, kupac));
}

// As with notes, the number stays and the buyer is what changes; the seeded invoice without lines
// also gains one.
Act edit_invoice(const std::string& broj, const std::string& kupac) {
    return committing(&izmeni_fakturu, InvoiceEdit{.stari_broj = broj, .izmena = invoice_form(broj, kupac)});
}

Act delete_invoice(const std::string& broj) { return committing(&obrisi_fakturu, DocumentChoice{.broj = broj}); }

// Reads the stored set afresh, not what a workstation holds. Index 0 is enough because seed stores
// a single finished-goods record.
double fg_qty() { return core::number_field(stored_set(DataSetId::gotovi_proizvodi)[0], "kolicina"); }
// The material set is keyed by code, unlike the finished goods, which are a list.
double material_qty() { return core::number_field(stored_set(DataSetId::zalihe)["400001"], "kolicina"); }

// Keeps the stored order, so comparing the result also checks that new documents are appended
// behind the old ones.
std::vector<std::string> numbers(DataSetId id) {
    std::vector<std::string> out;
    for (const Json& d : stored_set(id)) out.push_back(core::text_of(d, "broj"));
    return out;
}

// Gives the first note with this number, or a null value when there is none.
Json note_of(const std::string& broj) {
    for (const Json& n : stored_set(DataSetId::otpremnice))
        if (core::text_of(n, "broj") == broj) return n;
    return Json();
}

class DocumentsWorkstations : public test::WorkdirTest {
protected:
    // Finished goods 200001: 10 in one lot; material 400001: 10 in one lot;
    // note OTP-0001 of 2 finished goods (already drawn); invoice FAK-001.
    void seed() {
        // The lot was made with 12 and has 10 left; the missing 2 are those drawn by OTP-0001. The
        // record's own quantity equals what is left in its lot, so the starting data agree with
        // each other.
        Json gotovi = Json::array({Json{{"sifra_proizvoda", "200001"},
                                        {"naziv", "Kutija"},
                                        {"kolicina", 10.0},
                                        {"cena", 50.0},
                                        {"jedinica", "kom"},
                                        {"serije", Json::array({Json{{"id", "PROD_1"},
                                                                     {"datum", "2024-01-01"},
                                                                     {"kolicina", 12.0},
                                                                     {"cena_po_jedinici", 50.0},
                                                                     {"preostala_kolicina", 10.0}}})}}});
        Json zalihe = test::make_stock({test::EntrySpec("400001", {test::LotSpec(10, 2.0, "2024-01-01")})});
        // The note's 2 pieces are what an edit compares its new quantity with and what a deletion
        // returns to stock.
        Json otpremnice = Json::array({Json{{"broj", "OTP-0001"},
                                            {"kupac", "Stari kupac"},
                                            {"datum", "2024-05-01"},
                                            {"status", "Kreirano"},
                                            {"stavke", Json::array({line("200001", 2)})}}});
        Json fakture = Json::array({Json{{"broj", "FAK-001"}, {"kupac", "Alfa"}, {"stavke", Json::array()}}});
        Json empty = Json::array();
        // A failing ASSERT leaves seed but not the test that called it, though the test is marked
        // as failed.
        ASSERT_TRUE(core::save_set(DataSetId::gotovi_proizvodi, gotovi).ok());
        ASSERT_TRUE(core::save_set(DataSetId::zalihe, zalihe).ok());
        ASSERT_TRUE(core::save_set(DataSetId::otpremnice, otpremnice).ok());
        ASSERT_TRUE(core::save_set(DataSetId::fakture, fakture).ok());
        // The log is emptied as well, since seed can run several times in one test and entries of
        // an earlier case would otherwise remain.
        ASSERT_TRUE(core::save_set(DataSetId::logovi, empty).ok());
    }
};

TEST_F(DocumentsWorkstations, BothSidesChangesAreStored) {
    using Strings = std::vector<std::string>;
    // The two acts of a row either touch different documents or need stock that suffices for both,
    // so neither order of saving gives a reason to refuse.
    const std::vector<test::BothStoredRow> cases = {
        {"note creation beside note creation", create_note("OTP-0002", Json::array({line("200001", 3)})),
         create_note("OTP-0003", Json::array({line("200001", 4)})),
         [] {
             // 10 on hand less 3 and less 4 leaves 3. A save that wrote back its own old view
             // would leave 7 or 6.
             EXPECT_DOUBLE_EQ(fg_qty(), 3.0) << "both notes drew their stock";
             EXPECT_EQ(numbers(DataSetId::otpremnice), (Strings{"OTP-0001", "OTP-0002", "OTP-0003"}));
         },
         2},
        {"note edit beside note creation", edit_note("OTP-0001", Json::array({line("200001", 5)})),
         create_note("OTP-0002", Json::array({line("400001", 4)})),
         [] {
             // The note goes from 2 to 5, so 3 more are drawn and 10 becomes 7. Drawing the full 5
             // again would leave 5.
             EXPECT_DOUBLE_EQ(fg_qty(), 7.0) << "the edit drew the 3 it added";
             // The other side's note takes 4 of the 10 material, which the edit must not
             // overwrite.
             EXPECT_DOUBLE_EQ(material_qty(), 6.0);
             EXPECT_DOUBLE_EQ(core::number_field(note_of("OTP-0001")["stavke"][0], "kolicina"), 5.0);
             EXPECT_EQ(numbers(DataSetId::otpremnice), (Strings{"OTP-0001", "OTP-0002"}));
         },
         2},
        {"note deletion beside note creation", delete_note("OTP-0001"),
         create_note("OTP-0002", Json::array({line("200001", 5)})),
         [] {
             // 10 plus the returned 2 is 12, less 5 is 7.
             EXPECT_DOUBLE_EQ(fg_qty(), 7.0) << "2 returned, then 5 drawn";
             EXPECT_EQ(numbers(DataSetId::otpremnice), (Strings{"OTP-0002"}));
         },
         1},
        {"note creation beside invoice creation", create_note("OTP-0002", Json::array({line("400001", 1)})),
         create_invoice("FAK-002", "Beta"),
         [] {
             EXPECT_DOUBLE_EQ(material_qty(), 9.0);
             EXPECT_EQ(numbers(DataSetId::fakture), (Strings{"FAK-001", "FAK-002"}));
         },
         2},
        {"invoice creation beside invoice creation", create_invoice("FAK-002", "Beta"),
         create_invoice("FAK-003", "Gama"),
         [] { EXPECT_EQ(numbers(DataSetId::fakture), (Strings{"FAK-001", "FAK-002", "FAK-003"})); }, 2},
        {"invoice edit beside invoice creation", edit_invoice("FAK-001", "Alfa 2"), create_invoice("FAK-002", "Beta"),
         [] {
             const Json fakture = stored_set(DataSetId::fakture);
             // Guards the two index reads below; on failure it leaves this lambda, not the whole
             // test.
             ASSERT_EQ(fakture.size(), 2u);
             EXPECT_EQ(fakture[0]["kupac"], "Alfa 2");
             EXPECT_EQ(fakture[1]["kupac"], "Beta");
         },
         2},
        {"invoice deletion beside invoice creation", delete_invoice("FAK-001"), create_invoice("FAK-002", "Beta"),
         [] { EXPECT_EQ(numbers(DataSetId::fakture), (Strings{"FAK-002"})); }, 1},
    };
    // seed goes in as a callable because the expected quantities of the rows all count from the
    // same 10 finished goods and 10 material.
    test::expect_each_both_stored(cases, [this] { seed(); });
}

TEST_F(DocumentsWorkstations, AChangeThatNoLongerHoldsIsRefusedWithNothingWritten) {
    // The first act of a row is saved, the second must fail with the given key. Material shows the
    // sum: 10 less 7 leaves 3, too few for 4, though 4 would have fitted the 10 seen before. In
    // the note-number row the two notes draw different stock, so a shortage can't be the cause.
    const std::vector<test::RefusedRow> cases = {
        // B saw 10 on hand; after A's 8 its 5 are not there.
        {"stock taken meanwhile", create_note("OTP-0002", Json::array({line("200001", 8)})),
         create_note("OTP-0003", Json::array({line("200001", 5)})), "nema_dovoljno_zaliha_za_proizvod"},
        {"material taken meanwhile", create_note("OTP-0002", Json::array({line("400001", 7)})),
         create_note("OTP-0003", Json::array({line("400001", 4)})), "nema_dovoljno_zaliha_za_proizvod"},
        {"note number taken meanwhile", create_note("OTP-0002", Json::array({line("200001", 1)})),
         create_note("OTP-0002", Json::array({line("400001", 1)})), "otpremnica_broj_postoji"},
        {"note deleted meanwhile", delete_note("OTP-0001"), edit_note("OTP-0001", Json::array({line("200001", 3)})),
         "otpremnica_nije_pronadjena"},
        {"invoice number taken meanwhile", create_invoice("FAK-002", "Beta"), create_invoice("FAK-002", "Gama"),
         "profaktura_broj_postoji"},
        {"invoice deleted meanwhile", delete_invoice("FAK-001"), edit_invoice("FAK-001", "Alfa 2"),
         "faktura_nije_pronadjena"},
    };
    // The log belongs to the watched sets because a refused act must not leave an entry about a
    // change that wasn't stored.
    const std::vector<DataSetId> watched = {DataSetId::gotovi_proizvodi, DataSetId::zalihe, DataSetId::otpremnice,
                                            DataSetId::fakture, DataSetId::logovi};
    test::expect_each_second_refused(cases, [this] { seed(); }, watched,
                                     [&](const core::LoadedSets& b, const auto& after_a) {
                                         // After the refusal B must hold what A's save left, so
                                         // that a next attempt starts from current data. The log
                                         // is left out of this comparison.
                                         for (const auto id : watched) {
                                             if (id != DataSetId::logovi) {
                                                 EXPECT_EQ(b.get(id), after_a.at(id))
                                                         << "B holds the current " << core::table_name(id);
                                             }
                                         }
                                     });
}

TEST_F(DocumentsWorkstations, ANoteAndItsLogAreStoredWholeOrNotAtAll) {
    // Finished goods, material and the note list: a note can change all three, and a stored note
    // without its stock movement would falsify the quantities.
    const std::vector<DataSetId> note_sets = {DataSetId::gotovi_proizvodi, DataSetId::zalihe, DataSetId::otpremnice};
    struct Case {
        const char* name;
        Act act;
        // The sets whose stored state is checked for this act.
        std::vector<DataSetId> watched;
    };
    // The creation takes 3 finished goods and 2 material. The edit lowers 2 finished goods to 1,
    // which returns one, and adds 2 material, so it moves stock in both directions. The invoice
    // rows watch the invoice list alone.
    const std::vector<Case> cases = {
        // Finished goods and material in one note: all three sets move.
        {"note creation", create_note("OTP-0002", Json::array({line("200001", 3), line("400001", 2)})), note_sets},
        {"note edit", edit_note("OTP-0001", Json::array({line("200001", 1), line("400001", 2)})), note_sets},
        {"note deletion", delete_note("OTP-0001"), note_sets},
        {"invoice creation", create_invoice("FAK-002", "Beta"), {DataSetId::fakture}},
        {"invoice edit", edit_invoice("FAK-001", "Alfa 2"), {DataSetId::fakture}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs the starting data back: the edit and the deletion both look for
        // OTP-0001, and the creation before them has already drawn stock.
        seed();
        test::expect_all_or_nothing(c.act, c.watched);
    }
}

}  // namespace
}  // namespace vlx::documents
