// The company-data page offscreen with scripted dialogs: the default record
// of a first start, a save that keeps what the form does not show, the
// language and currency warnings, reset, failed saves, the theme, and one
// round trip through the main window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>

#include "app/main_window.h"
#include "app/startup.h"
#include "core/config_manager.h"
#include "i18n/jezici.h"
#include "masterdata/masterdata_fields.h"
#include "masterdata/podaci_firme_tab.h"
#include "support/fake_dialogs.h"
#include "support/masterdata_builders.h"
#include "support/masterdata_pages.h"
#include "support/workdir.h"
#include "ui/notebook.h"
#include "ui/theme.h"

namespace vlx::masterdata {
namespace {

using core::DataSetId;
using test::stored;

// Shared sample record. It has no email, telefon or jezik_aplikacije, so tests can see how an
// absent field is shown or added. Its grad and postanski_broj are what the save test expects back
// untouched.
const Json kOwnRecord = Json{{"naziv", "Kartonaža Sever"}, {"adresa", "Industrijska 4"}, {"pib", "100200300"},
                             {"maticni", "20304050"},        {"grad", "Novi Sad"},         {"postanski_broj", "21000"},
                             {"valuta", "RSD"},              {"jezik", "english"}};

// Tests prepare storage and configuration first and call open() afterwards, because the page reads
// its record and the configured theme when it opens. Scripted answers and shown boxes live in
// dialogs_, and refreshes_ counts the refreshes that the page asks for.
class PodaciFirmeTabTest : public test::MasterdataPageTest<PodaciFirmeTab> {
protected:
    // Opens the page and names refresh_tab as the method that fills it. A root is passed when a
    // test needs a window with its own theme style.
    void open(QWidget* root = nullptr) { open_page(&PodaciFirmeTab::refresh_tab, root); }
    QString text(std::string_view field) const { return tab_->entry(field)->text(); }
    // The message boxes shown, as "kind: text".
    std::vector<std::string> boxes() const {
        // Keeps the order in which the boxes appeared, so comparing with a list checks their
        // sequence as well as their number. Titles are left out and are compared separately where
        // they matter.
        std::vector<std::string> out;
        for (const auto& s : dialogs_.shown) out.push_back(s.kind + ": " + s.text.toStdString());
        return out;
    }
    // Builds an expected entry in the form boxes() returns. The text is looked up at the moment of
    // the call, and parameters are filled in when there are some.
    static std::string box(const char* kind, const char* key, const Json& params = Json::object()) {
        return std::string(kind) + ": " + (params.empty() ? i18n::get_prevod(key) : i18n::format_prevod(key, params));
    }
};

// Two halves: with nothing stored, opening the page writes the default record and shows it; once
// another record is stored, a refresh must show that one and leave it in place.
TEST_F(PodaciFirmeTabTest, FirstStartStoresTheDefaultRecordOnce) {
    open();
    EXPECT_EQ(stored(DataSetId::podaci_firme), default_podaci_firme());
    EXPECT_EQ(tab_->get_podaci_firme(), default_podaci_firme());
    EXPECT_EQ(text(fields::NAZIV).toStdString(), default_podaci_firme()["naziv"]);
    EXPECT_EQ(tab_->valuta_combo()->currentText(), "RSD");
    EXPECT_EQ(tab_->jezik_combo()->currentText(), "srpski");
    EXPECT_EQ(tab_->tema_combo()->currentText(), "flatly");
    EXPECT_EQ(tab_->valuta_combo()->count(), 11);
    // Checks a position as well as a count, so reordering the language list fails here.
    EXPECT_EQ(tab_->jezik_combo()->itemText(4), "es_es");

    test::store_set(DataSetId::podaci_firme, kOwnRecord);
    // store_set writes to storage behind the page, so the held sets are loaded again before the
    // refresh. Otherwise the owner would still hold the default record from the first half.
    sets_->load({DataSetId::podaci_firme});
    tab_->refresh_tab();
    EXPECT_EQ(stored(DataSetId::podaci_firme), kOwnRecord) << "a stored record is never replaced by the default";
    EXPECT_EQ(text(fields::NAZIV), "Kartonaža Sever");
    EXPECT_TRUE(text(fields::EMAIL).isEmpty());
    EXPECT_EQ(tab_->jezik_combo()->currentText(), "english");
}

// After a failed read the form shows the default record. A save that went through would replace
// the user's own data with those defaults, so it has to end in one error box.
TEST_F(PodaciFirmeTabTest, ARecordThatCannotBeReadIsNeverWrittenOver) {
    test::store_set(DataSetId::podaci_firme, kOwnRecord);
    test::corrupt_set(DataSetId::podaci_firme);
    open();
    EXPECT_EQ(tab_->get_podaci_firme(), default_podaci_firme()) << "shown, not stored";
    tab_->sacuvaj_podatke();
    EXPECT_EQ(dialogs_.shown.size(), 1U);
    EXPECT_EQ(dialogs_.shown[0].kind, "error");
    // The rows are counted because the corrupted set can no longer be compared as a record.
    EXPECT_EQ(test::row_count(DataSetId::podaci_firme), 2);
}

TEST_F(PodaciFirmeTabTest, SaveKeepsTheFieldsTheFormDoesNotShowAndWarnsAsChosen) {
    test::store_set(DataSetId::podaci_firme, kOwnRecord);
    open();
    struct Case {
        const char* jezik;
        const char* valuta;
        std::vector<std::string> warnings;
    };
    // The first case runs twice on purpose: the second save changes nothing, yet both warnings
    // come again, so they follow from the chosen values and not from a change. The language
    // warning comes before the currency warning, and srpski with RSD gives none. The texts are
    // looked up before the first save, so they would stop matching if a save switched the running
    // translation to different wording.
    const Case cases[] = {
        {"english", "EUR", {box("warning", "upozorenje_jezik"), box("warning", "upozorenje_valuta", {{"valuta", "EUR"}})}},
        {"english", "EUR", {box("warning", "upozorenje_jezik"), box("warning", "upozorenje_valuta", {{"valuta", "EUR"}})}},
        {"srpski", "USD", {box("warning", "upozorenje_valuta", {{"valuta", "USD"}})}},
        {"srpski", "RSD", {}},
    };
    int refreshes = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.jezik) + " " + c.valuta);
        // Without this the boxes of earlier cases would pile up and the exact comparison at the
        // end of the loop would fail.
        dialogs_.shown.clear();
        // The surrounding spaces show that a field is trimmed before it is stored: \" 021 400 \"
        // becomes \"021 400\", and the inner space stays.
        tab_->entry(fields::TELEFON)->setText(" 021 400 ");
        tab_->valuta_combo()->setCurrentText(c.valuta);
        tab_->jezik_combo()->setCurrentText(c.jezik);
        tab_->sacuvaj_podatke();
        const Json record = stored(DataSetId::podaci_firme);
        EXPECT_EQ(record["grad"], "Novi Sad");
        EXPECT_EQ(record["postanski_broj"], "21000");
        EXPECT_EQ(record["telefon"], "021 400");
        EXPECT_EQ(record["valuta"], c.valuta);
        EXPECT_EQ(record["jezik"], c.jezik);
        // The starting record lacks this field; the save writes the language choice under both
        // names, and they have to agree.
        EXPECT_EQ(record["jezik_aplikacije"], c.jezik);
        EXPECT_EQ(tab_->get_podaci_firme(), record);
        // Expects exactly one refresh for each save, so the counter runs from 1 to 4 over the
        // cases, the unchanged second save included.
        EXPECT_EQ(refreshes_, ++refreshes);
        std::vector<std::string> expected = {box("info", "podaci_sacuvani")};
        expected.insert(expected.end(), c.warnings.begin(), c.warnings.end());
        EXPECT_EQ(boxes(), expected);
    }
}

// Three failures in a row on one page: a blank required field, a save that storage refuses, and a
// reset that storage refuses. After all of them the stored record and the page's record are still
// the first one.
TEST_F(PodaciFirmeTabTest, RequiredFieldsAndFailedSaves) {
    test::store_set(DataSetId::podaci_firme, kOwnRecord);
    open();
    // Two spaces rather than an empty text, so the required-field check has to look at the trimmed
    // value.
    tab_->entry(fields::ADRESA)->setText("  ");
    tab_->sacuvaj_podatke();
    EXPECT_EQ(boxes(), std::vector<std::string>{box("error", "obavezno_polje")});
    EXPECT_EQ(dialogs_.shown[0].title.toStdString(), i18n::get_prevod("greska"));
    EXPECT_EQ(stored(DataSetId::podaci_firme), kOwnRecord);

    tab_->entry(fields::ADRESA)->setText("Industrijska 5");
    // A language other than srpski would bring a warning after a successful save, so its absence
    // below shows that warnings wait for the save to succeed.
    tab_->jezik_combo()->setCurrentText("de_de");
    // The refusal stays in force for the reset further down as well.
    test::refuse_saves(DataSetId::podaci_firme);
    dialogs_.shown.clear();
    tab_->sacuvaj_podatke();
    ASSERT_EQ(dialogs_.shown.size(), 1U) << "the failure alone: no success box, no warning";
    EXPECT_EQ(dialogs_.shown[0].kind, "error");
    EXPECT_THAT(dialogs_.shown[0].text.toStdString(),
                ::testing::AllOf(::testing::StartsWith(i18n::get_prevod("greska_cuvanje")),
                                 ::testing::HasSubstr("saving refused")));

    dialogs_.shown.clear();
    dialogs_.yes_no_answers = {true};
    tab_->resetuj_podatke();
    // The first box is the question, answered with yes, and the second is the error from the
    // refused write.
    ASSERT_EQ(dialogs_.shown.size(), 2U);
    EXPECT_EQ(dialogs_.shown[1].kind, "error");
    EXPECT_EQ(stored(DataSetId::podaci_firme), kOwnRecord);
    EXPECT_EQ(tab_->get_podaci_firme(), kOwnRecord);
    EXPECT_EQ(refreshes_, 0);
}

TEST_F(PodaciFirmeTabTest, ResetStoresTheDefaultRecordAfterTheQuestion) {
    test::store_set(DataSetId::podaci_firme, kOwnRecord);
    open();
    dialogs_.yes_no_answers = {false};
    tab_->resetuj_podatke();
    EXPECT_EQ(stored(DataSetId::podaci_firme), kOwnRecord);
    EXPECT_EQ(boxes(), std::vector<std::string>{box("question", "potvrda_reset")});

    // The shown boxes are not cleared after the declined reset, which is why the last check looks
    // at the back of the list instead of the whole of it.
    dialogs_.yes_no_answers = {true};
    // The theme is chosen but not applied. It is no part of the company record, so the reset must
    // not move the choice back.
    tab_->tema_combo()->setCurrentText("minty");
    tab_->resetuj_podatke();
    EXPECT_EQ(stored(DataSetId::podaci_firme), default_podaci_firme());
    EXPECT_EQ(text(fields::NAZIV).toStdString(), default_podaci_firme()["naziv"]);
    EXPECT_EQ(tab_->jezik_combo()->currentText(), "srpski");
    EXPECT_EQ(tab_->tema_combo()->currentText(), "minty") << "the theme choice stays";
    EXPECT_EQ(boxes().back(), box("info", "podaci_resetovani")) << "and no warning";
    // The declined reset asks for no refresh; the accepted one accounts for the single count.
    EXPECT_EQ(refreshes_, 1);
}

TEST_F(PodaciFirmeTabTest, AppliedThemeRestylesTheWindowAndIsInTheConfiguration) {
    core::get_config().set_ui_theme("darkly");
    auto* style = new ui::ThemeStyle(qApp);
    // The window runs on flatly while the configuration says darkly. The two differ so that the
    // choice shown on the page can come from the configuration alone.
    ASSERT_TRUE(style->theme_use("flatly"));
    ui::RootWindow root(style);
    open(&root);
    EXPECT_EQ(tab_->tema_combo()->currentText(), "darkly") << "the choice opens on the configured theme";

    tab_->tema_combo()->setCurrentText("superhero");
    tab_->primeni_temu();
    EXPECT_EQ(style->current(), "superhero");
    // Reads the application's palette, so the test proves that the colours were really changed and
    // not just the name of the current theme.
    EXPECT_EQ(qApp->palette().color(QPalette::Window), QColor("#2b3e50"));
    EXPECT_THAT(workdir_->read("config.ini"), ::testing::HasSubstr("theme = superhero"));
    EXPECT_EQ(boxes(), std::vector<std::string>{box("info", "tema_primenjena", {{"tema", "superhero"}})});
    EXPECT_EQ(stored(DataSetId::podaci_firme), default_podaci_firme()) << "the company record is not touched";
    // The palette belongs to the whole application, so the theme is set back before later tests in
    // the same process run.
    style->theme_use("flatly");
}

TEST_F(PodaciFirmeTabTest, AThemeTheLayerDoesNotKnowIsStillSaved) {
    // The spaces around the name check that the configured theme is trimmed before it is listed
    // and saved again.
    core::get_config().set_ui_theme(" retro ");
    open();
    EXPECT_EQ(tab_->tema_combo()->itemText(0), "retro") << "an unknown configured theme stands first";
    EXPECT_EQ(tab_->tema_combo()->count(), 11);
    // Nothing is selected by hand here, so finding retro in the file also shows that the page
    // opened with it as the current choice.
    tab_->primeni_temu();
    EXPECT_THAT(workdir_->read("config.ini"), ::testing::HasSubstr("theme = retro"));
    ASSERT_EQ(dialogs_.shown.size(), 1U);
    EXPECT_EQ(dialogs_.shown[0].title.toStdString(), i18n::get_prevod("informacija"));
    EXPECT_EQ(dialogs_.shown[0].text.toStdString(), i18n::get_prevod("tema_snimljena_restart"));
}

class PodaciFirmeInMainWindowTest : public test::WorkdirTest {};

TEST_F(PodaciFirmeInMainWindowTest, SavedRecordSurvivesARefreshOfAllPages) {
    test::store_set(DataSetId::podaci_firme, kOwnRecord);
    app::StartupOptions options;
    options.run_event_loop = false;
    // The checks sit inside a callback. Without this flag the test would pass even if the callback
    // were never called.
    bool ran = false;
    options.on_ready = [&](app::MainWindow& w) {
        ran = true;
        auto* tab = dynamic_cast<PodaciFirmeTab*>(w.page("podaci_firme_tab"));
        // Inside the lambda a failed ASSERT leaves the lambda alone, not the test; ran is already
        // true by then, and the failure is still recorded.
        ASSERT_NE(tab, nullptr);
        test::FakeDialogs dialogs;
        // Set before the first save, so the page's messages go to the scripted dialogs and no real
        // box waits for a click.
        tab->set_dialogs(&dialogs);
        tab->entry(fields::NAZIV)->setText("Kartonaža Jug");
        tab->sacuvaj_podatke();
        // Compares the window's held set with storage: the later refresh fills the page from data
        // that must already contain the saved name.
        EXPECT_EQ(w.sets().get(DataSetId::podaci_firme), stored(DataSetId::podaci_firme));
        EXPECT_EQ(stored(DataSetId::podaci_firme)["grad"], "Novi Sad");
        // Typed text without a save is dropped by refresh_all, which puts back the name saved just
        // before.
        tab->entry(fields::NAZIV)->setText("typed, not saved");
        w.refresh_all();
        EXPECT_EQ(tab->entry(fields::NAZIV)->text(), "Kartonaža Jug") << "the refresh shows the stored record";
    };
    EXPECT_EQ(app::run_velmora(*qApp, options), 0);
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace vlx::masterdata
