// The correction dialog offscreen: it stays open while its check refuses,
// shows the refusal the way the page does, and returns the trimmed fields.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "stock/ui/zalihe_edit_dialog.h"
#include "ui/dialogs.h"

namespace vlx::stock {
namespace {

// Records the messages; the dialog asks nothing else.
struct Messages : ui::Dialogs {
    struct Shown {
        std::string kind;
        QString text;
    };
    std::vector<Shown> shown;
    void info(const QString&, const QString& x) override { shown.push_back({"info", x}); }
    void warning(const QString&, const QString& x) override { shown.push_back({"warning", x}); }
    void error(const QString&, const QString& x) override { shown.push_back({"error", x}); }
    bool ask_yes_no(const QString&, const QString&) override { return false; }
    std::optional<QString> ask_text(const QString&, const QString&, bool) override { return std::nullopt; }
    QString choose_folder(const QString&, const QString&) override { return {}; }
    QString choose_open_file(const QString&, const QString&) override { return {}; }
    QString choose_save_file(const QString&, const QString&, const QString&) override { return {}; }
};

TEST(ZaliheEditDialog, StaysOpenWhileTheCheckRefusesAndReturnsWhatWasTyped) {
    CorrectionForm start;
    start.kljuc = "100001";
    start.materijal = "Karton";
    start.sifra_proizvoda = "100001";
    start.kolicina = "10.0";
    start.jedinica = "kom";
    start.cena = "5.0";
    std::vector<CorrectionForm> checked;
    const CorrectionCheck check = [&](const CorrectionForm& f) -> std::optional<core::Failure> {
        checked.push_back(f);
        if (f.kolicina == "-1") return core::Failure{"kolicina_ne_moze_biti_negativna", Json::object(), "Quantity cannot be negative!"};
        if (f.kolicina == "deset") return core::Failure{"pogresan_format_kolicine", Json::object(), "Wrong quantity format"};
        return std::nullopt;
    };
    Messages dialogs;
    ZaliheEditDialog dialog(nullptr, start, check, &dialogs);
    EXPECT_EQ(dialog.windowTitle(), "Edit Transaction: Karton");
    EXPECT_EQ(dialog.quantity_field()->text(), "10.0");

    struct Case {
        const char* typed;
        const char* kind;
        const char* text;
    };
    for (const Case& c : {Case{"-1", "warning", "Quantity cannot be negative!"},
                          Case{"deset", "error", "Wrong quantity format"}}) {
        dialogs.shown.clear();
        dialog.quantity_field()->setText(c.typed);
        dialog.save_button()->click();
        ASSERT_EQ(dialogs.shown.size(), 1U) << c.typed;
        EXPECT_EQ(dialogs.shown[0].kind, c.kind);
        EXPECT_EQ(dialogs.shown[0].text, c.text);
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.typed;
    }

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

}  // namespace
}  // namespace vlx::stock
