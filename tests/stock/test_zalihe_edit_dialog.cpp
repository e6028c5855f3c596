// The correction dialog offscreen: it stays open while its check refuses,
// shows the refusal inside itself in the colour of an error, and returns the
// trimmed fields.
#include <gtest/gtest.h>

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "i18n/jezici.h"
#include "stock/stock_record.h"
#include "stock/ui/zalihe_edit_dialog.h"
#include "support/dialog_seen.h"
#include "ui/status_line.h"

namespace vlx::stock {
namespace {

// One dialog goes through two refused saves and then an accepted one, so the test also shows that
// a refusal leaves the dialog usable for the next try.
TEST(ZaliheEditDialog, StaysOpenWhileTheCheckRefusesAndReturnsWhatWasTyped) {
    CorrectionForm start;
    start.kljuc = "100001";
    start.materijal = "Karton";
    start.sifra_proizvoda = "100001";
    start.kolicina = "10.0";
    start.jedinica = "kom";
    start.cena = "5.0";
    // Keeps each form handed to the check. Two refusals and one acceptance must leave 3 entries,
    // which proves that each click on save ran the check once.
    std::vector<CorrectionForm> checked;
    // An engaged result refuses the save and nullopt lets it through. Only the exact texts "-1"
    // and "deset" are refused, so the trimmed "12" passes. The lambda refers to checked, which is
    // therefore declared before the dialog and outlives it.
    const CorrectionCheck check = [&](const CorrectionForm& f) -> std::optional<core::Failure> {
        checked.push_back(f);
        if (f.kolicina == "-1") return core::Failure{"kolicina_ne_moze_biti_negativna", Json::object(), "Quantity cannot be negative!"};
        if (f.kolicina == "deset") return core::Failure{"pogresan_format_kolicine", Json::object(), "Wrong quantity format"};
        return std::nullopt;
    };
    ZaliheEditDialog dialog(nullptr, start, check);
    // show() returns at once, so the test can go on typing and clicking. It is needed for the
    // visibility checks too: a child widget counts as visible only while its window is shown.
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Edit Transaction: Karton");
    EXPECT_EQ(dialog.quantity_field()->text(), "10.0");
    EXPECT_FALSE(dialog.refusal_line()->isVisible()) << "nothing to say before a save";

    struct Case {
        const char* typed;
        const char* text;
    };
    for (const Case& c : {Case{"-1", "Quantity cannot be negative!"}, Case{"deset", "Wrong quantity format"}}) {
        dialog.quantity_field()->setText(c.typed);
        dialog.save_button()->click();
        EXPECT_TRUE(dialog.isVisible()) << c.typed;
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.typed;
        EXPECT_TRUE(dialog.refusal_line()->isVisible()) << c.typed;
        EXPECT_EQ(dialog.refusal_line()->text(), c.text);
        EXPECT_EQ(test::text_colour(dialog.refusal_line()), QColor(ui::ERROR_COLOUR)) << c.typed;
        EXPECT_EQ(dialog.quantity_field()->text(), c.typed) << "what was typed stays";
    }

    // The spaces around both values make the trimming visible: " 12 " comes back as "12" and " kg
    // " as "kg", while the untouched price keeps the text it started with.
    dialog.quantity_field()->setText(" 12 ");
    dialog.unit_field()->setText(" kg ");
    dialog.save_button()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const CorrectionForm out = dialog.form();
    EXPECT_EQ(out.kljuc, "100001");
    EXPECT_EQ(out.kolicina, "12");
    EXPECT_EQ(out.jedinica, "kg");
    EXPECT_EQ(out.cena, "5.0");
    EXPECT_EQ(checked.size(), 3U);
}

// The dialog's rows are the correction fields of the stock fields'
// description, in its order and under its labels, each read into its member.
TEST(ZaliheEditDialog, ItsFieldsAreTheCorrectionFieldsOfTheStockFields) {
    const CorrectionForm start{.kljuc = "100001", .materijal = "Karton", .sifra_proizvoda = "100001",
                               .kolicina = "10.0", .jedinica = "kom", .cena = "5.0"};
    // Nothing is saved in this test, so the check is left empty. form() is read straight from the
    // open dialog.
    ZaliheEditDialog dialog(nullptr, start, {});
    const auto* rows = dialog.findChild<QFormLayout*>();
    ASSERT_NE(rows, nullptr);
    int row = 0;
    for (const StockField& field : STOCK_FIELDS) {
        if (!field.correction) continue;
        SCOPED_TRACE(std::string(field.key));
        ASSERT_LT(row, rows->rowCount());
        const auto* label = qobject_cast<QLabel*>(rows->itemAt(row, QFormLayout::LabelRole)->widget());
        auto* line = qobject_cast<QLineEdit*>(rows->itemAt(row, QFormLayout::FieldRole)->widget());
        // Advanced before the read-only field is skipped below, so that the material's row is
        // counted as well and the final comparison finds no row left over.
        ++row;
        ASSERT_TRUE(label && line);
        EXPECT_EQ(label->text(), i18n::prevod(field.label) + ":");
        // field.correction is a pointer to a member of CorrectionForm, so one expression reads
        // whichever member the description ties to this row.
        EXPECT_EQ(line->text().toStdString(), start.*field.correction);
        EXPECT_EQ(line->isReadOnly(), field.correction == &CorrectionForm::materijal) << "only the material stays";
        if (line->isReadOnly()) continue;
        line->setText(" typed ");
        EXPECT_EQ(dialog.form().*field.correction, "typed") << "read, trimmed, into its member";
    }
    EXPECT_EQ(row, rows->rowCount());
}

}  // namespace
}  // namespace vlx::stock
