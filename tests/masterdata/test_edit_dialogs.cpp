// The two edit dialogs as the user meets them: filled from the row, the
// code not editable, and what was typed handed back on save, nothing on
// cancel.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "i18n/jezici.h"
#include "masterdata/customer_edit_dialog.h"
#include "masterdata/material_edit_dialog.h"
#include "masterdata/masterdata_fields.h"
#include "support/masterdata_builders.h"

namespace vlx::masterdata {
namespace {

// Runs `act` on the modal dialog once it is shown.
void when_shown(std::function<void(QDialog*)> act) {
    // The zero timer only queues the action; it fires from the event loop that runs while the
    // dialog is open. So when_shown must come before the edit call, which does not return until
    // the action has closed the dialog.
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A fatal assertion leaves just this lambda, so the action never gets a null dialog.
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

// Matches the exact visible text, so callers pass the English caption; nullptr when no button
// carries it.
QPushButton* button(QDialog* dialog, const QString& text) {
    for (auto* b : dialog->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

TEST(MaterialEditDialog, ReturnsWhatWasTypedAndNeverTheCode) {
    QWidget parent;
    MaterialEditDialog dialog(&parent);
    // The price 10.0 is shown as "10.00", the text by which its edit is found below.
    const MaterialRow row = material_row(test::make_item("100001", "Kutija", 10.0, "Gotov proizvod"));
    const MaterialForm shown = material_form(row);

    QString title;
    bool code_read_only = false;
    when_shown([&](QDialog* d) {
        title = d->windowTitle();
        const auto edits = d->findChildren<QLineEdit*>();
        // Edits are told apart by the text they show, not by position. The name matches neither
        // branch, so it must come back as it was filled.
        for (auto* e : edits) {
            if (e->text() == "100001") {
                code_read_only = e->isReadOnly();
            } else if (e->text() == "10.00") {
                // A decimal comma, expected back unchanged: the form carries the typed text, not a
                // parsed number.
                e->setText("12,50");
            }
        }
        const auto boxes = d->findChildren<QComboBox*>();
        // Checked before indexing: the unit box comes first and the type box second.
        ASSERT_EQ(boxes.size(), 2);
        EXPECT_EQ(boxes[1]->currentText(), "Gotov proizvod") << "an older type shows as stored";
        boxes[0]->setCurrentText("kg");
        button(d, "Save")->click();
    });
    std::vector<MaterialForm> saved;
    // Returning no text lets the save through, so the dialog closes with an answer. The copies
    // kept here show how often the callback ran and with which form.
    const auto answer = dialog.edit_material(row, shown, [&](const MaterialForm& form) -> std::optional<QString> {
        saved.push_back(form);
        return std::nullopt;
    });
    EXPECT_EQ(title, "Edit Material - Kutija");
    EXPECT_TRUE(code_read_only);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)[fields::NAZIV], "Kutija");
    EXPECT_EQ((*answer)[fields::CENA], "12,50");
    EXPECT_EQ((*answer)[fields::JEDINICA], "kg");
    EXPECT_EQ((*answer)[fields::TIP_PROIZVODA], "Gotov proizvod");
    ASSERT_EQ(saved.size(), 1U) << "the save got what the dialog returned";
    EXPECT_EQ(saved[0], *answer);

    // The same dialog object is run a second time, so the earlier save must not leak into this
    // answer: cancelling gives an empty optional.
    when_shown([](QDialog* d) { button(d, "Cancel")->click(); });
    EXPECT_FALSE(dialog.edit_material(row, shown, {}));
}

// The type box holds each type's stored value: a label chosen gives that
// type, and an older type the list does not offer is kept while untouched.
TEST(MaterialEditDialog, TheTypeChosenIsHandedBackAsItsStoredType) {
    QWidget parent;
    MaterialEditDialog dialog(&parent);
    const MaterialRow row = material_row(test::make_item("100001", "Kutija"));
    const MaterialForm shown = material_form(row);
    struct Case {
        int chosen;
        const char* label;
        const char* stored;
    };
    // The first case has a label that differs from its stored value, so handing back the box's
    // text would fail there. Both cases start from the same unchanged row.
    for (const Case& c : {Case{1, "Finished Product", "Finished goods"}, Case{0, "Material", "Material"}}) {
        SCOPED_TRACE(c.label);
        when_shown([&](QDialog* d) {
            auto* type = d->findChildren<QComboBox*>().at(1);
            ASSERT_EQ(type->count(), 2) << "no older type to keep";
            type->setCurrentIndex(c.chosen);
            EXPECT_EQ(type->currentText(), c.label);
            button(d, "Save")->click();
        });
        const auto answer = dialog.edit_material(row, shown, {});
        ASSERT_TRUE(answer);
        EXPECT_EQ((*answer)[fields::TIP_PROIZVODA], c.stored);
    }
}

// One entry per customer field, under the field's label, in the order of
// the description.
TEST(CustomerEditDialog, ReturnsEveryFieldAsTyped) {
    QWidget parent;
    CustomerEditDialog dialog(&parent);
    const CustomerForm shown = customer_form(test::make_customer("000001", "Alfa"));
    QString title;
    std::vector<QString> labels;
    when_shown([&](QDialog* d) {
        title = d->windowTitle();
        // Takes in every label of the dialog, so one added outside the field list would break the
        // comparison with the expected labels.
        for (const auto* label : d->findChildren<QLabel*>()) labels.push_back(label->text());
        const auto edits = d->findChildren<QLineEdit*>();
        // The sizes must agree before edits and fields are paired by index: edit i shows the field
        // i of the description.
        ASSERT_EQ(static_cast<std::size_t>(edits.size()), CUSTOMER_FIELDS.size());
        for (std::size_t i = 0; i < CUSTOMER_FIELDS.size(); ++i)
            EXPECT_EQ(edits[static_cast<qsizetype>(i)]->text().toStdString(), shown[CUSTOMER_FIELDS[i].key]);
        edits[1]->setText(" Nova 2 ");
        button(d, "Save")->click();
    });
    const auto answer = dialog.edit_customer("Alfa", shown);
    EXPECT_EQ(title, "Edit Client: Alfa");
    std::vector<QString> expected;
    // Built from the same description and translations as the form, so a new field needs no change
    // here.
    for (const RecordField& field : CUSTOMER_FIELDS) expected.push_back(i18n::prevod(field.label_key) + ":");
    EXPECT_EQ(labels, expected);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)[fields::ADRESA], " Nova 2 ") << "as typed; the logic trims";
    // An untouched field keeps the value the builder gave it.
    EXPECT_EQ((*answer)[fields::MATICNI_BROJ], "202");

    // Rejecting directly takes the path of the Escape key, with no button involved.
    when_shown([](QDialog* d) { d->reject(); });
    EXPECT_FALSE(dialog.edit_customer("Alfa", shown));
}

}  // namespace
}  // namespace vlx::masterdata
