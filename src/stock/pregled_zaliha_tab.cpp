// The stock-overview page. Its figures come from the held data sets at each
// refresh and stay as they were until the next one, so a report shows what
// the screen shows. Folders are opened through Qt, never through a shell.
#include "stock/pregled_zaliha_tab.h"

#include <array>
#include <iostream>

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include "core/data_sets.h"
#include "core/loaded_sets.h"
#include "core/text.h"
#include "core/utils.h"
#include "i18n/jezici.h"
#include "stock/ui/pregled_zaliha_model.h"
#include "ui/dialogs.h"
#include "ui/notebook.h"
#include "ui/busy_cursor.h"
#include "ui/export_with_progress.h"
#include "ui/progress_dialog.h"

namespace vlx::stock {

using core::DataSetId;
using i18n::prevod;

namespace {

// The array length is the model's column constant, so too many widths do not compile, while a
// column added to the model without a width here gets 0.
constexpr std::array<int, MaterialColumns> kMaterialWidths = {120, 120, 120, 120, 120};
constexpr std::array<int, PriceColumns> kPriceListWidths = {120, 150, 100, 80, 120, 100};
constexpr std::array<int, ProductColumns> kProductWidths = {120, 120, 120, 120, 120, 120, 120};

// Local time down to the second, so two reports of one kind started within the same second ask for
// the same file name.
QString stamp_now() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")); }

// Builds a read-only table over a model. N is deduced from the widths. The parent owns the table,
// but setModel takes no ownership of the model, which therefore needs a parent of its own. The
// model goes in before the widths because a width set for a column the header does not have yet is
// lost.
template <std::size_t N>
QTableView* make_table(QWidget* parent, QAbstractItemModel* model, const std::array<int, N>& widths) {
    auto* table = new QTableView(parent);
    table->setModel(model);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table->verticalHeader()->setVisible(false);
    for (std::size_t c = 0; c < N; ++c) table->setColumnWidth(static_cast<int>(c), widths[c]);
    return table;
}

// The default folder opener. fromLocalFile turns the path into a proper file URL, so spaces and
// special characters in a folder name survive; false means the desktop did not take the request.
bool open_in_file_browser(const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }

}  // namespace

// `dialogs_` is a plain pointer that starts at the page's own dialogs and can be pointed elsewhere
// by set_dialogs. It is initialised from `own_dialogs_`, so that member has to stay declared
// before it.
PregledZalihaTab::PregledZalihaTab(const vlx::ui::PageContext& context)
    : context_(context),
      own_dialogs_(std::make_unique<vlx::ui::WidgetDialogs>(context.root)),
      dialogs_(own_dialogs_.get()),
      open_folder_(open_in_file_browser) {}

// Defined here because the header only forward-declares Dialogs, and the unique_ptr needs the
// complete type to delete it.
PregledZalihaTab::~PregledZalihaTab() = default;

QString PregledZalihaTab::title() const { return prevod("pregled_zaliha"); }

// The step captures this page, so a list of steps must not be run after the page object is gone.
std::vector<vlx::ui::RefreshStep> PregledZalihaTab::refresh_steps() {
    return {{"refresh_pregled_zaliha", [this] { refresh_pregled_zaliha(); }}};
}

// The page widget comes first because the builders use it as parent, and they add to the layout in
// the order the user sees. The first-show hook comes last: the refresh it is given fills the
// models and the label, which must exist by then.
void PregledZalihaTab::create_tab(vlx::ui::Notebook* notebook) {
    const pregled::Captions captions = pregled::Captions::current();
    page_ = new QWidget();
    notebook->addTab(page_, title());
    auto* main = new QVBoxLayout(page_);
    main->setContentsMargins(10, 5, 10, 5);
    main->setSpacing(5);
    build_controls(main);
    build_tables(main, captions);
    build_summary(main);
    first_show_.fill(context_, notebook, page_, [this] { refresh_pregled_zaliha(); });
}

// The helper takes a translation key and a slot. Connecting with this page as context object drops
// the connection when the page is destroyed, and it also makes sender() return the clicked button
// inside write_report.
void PregledZalihaTab::build_controls(QVBoxLayout* main) {
    auto* kontrole = new QGroupBox(prevod("kontrole"), page_);
    auto* buttons = new QHBoxLayout(kontrole);
    buttons->setContentsMargins(10, 10, 10, 10);
    buttons->setSpacing(5);
    const auto button = [&](const char* key, auto slot) {
        auto* b = new QPushButton(prevod(key), kontrole);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    // The one path that asks the context for the three sets before redrawing;
    // refresh_pregled_zaliha by itself draws whatever is held.
    button("osvezi_pregled", [this] {
        context_.fresh({DataSetId::zalihe, DataSetId::cenovnik, DataSetId::gotovi_proizvodi});
        refresh_pregled_zaliha();
    });
    button("stampaj_pdf", [this] { stampaj_pdf(); });
    button("izvezi_excel", [this] { izvezi_excel(); });
    button("otvori_folder", [this] { otvori_folder(); });
    buttons->addStretch(1);
    main->addWidget(kontrole);
}

// The three models are created together, so a check of one stands for all of them in
// refresh_pregled_zaliha. They take their captions once, here, while the summary line reads the
// current captions at each refresh.
void PregledZalihaTab::build_tables(QVBoxLayout* main, const pregled::Captions& captions) {
    materials_model_ = materials_model(captions, page_);
    price_list_model_ = price_list_model(captions, page_);
    products_model_ = products_model(captions, page_);
    materials_table_ = make_table(page_, materials_model_, kMaterialWidths);
    price_list_table_ = make_table(page_, price_list_model_, kPriceListWidths);
    products_table_ = make_table(page_, products_model_, kProductWidths);
    // The three tables share the spare height equally.
    main->addWidget(materials_table_, 1);
    main->addWidget(price_list_table_, 1);
    main->addWidget(products_table_, 1);
}

// The label has no text until a refresh writes it. The box is added without a stretch factor, so
// spare height goes to the tables.
void PregledZalihaTab::build_summary(QVBoxLayout* main) {
    auto* sumarni = new QGroupBox(prevod("sumarni_pregled"), page_);
    auto* sumarni_layout = new QVBoxLayout(sumarni);
    sumarni_layout->setContentsMargins(10, 10, 10, 10);
    summary_ = new QLabel(sumarni);
    QFont font(QStringLiteral("Arial"), 10);
    font.setBold(true);
    summary_->setFont(font);
    sumarni_layout->addWidget(summary_);
    main->addWidget(sumarni);
}

// Rebuilds the figures in three steps: detach the models, replace `overview_`, attach them again.
// Without held sets, or while the first showing is pending, it leaves the old figures alone. The
// null checks let it rebuild `overview_` even when no widgets have been created.
void PregledZalihaTab::refresh_pregled_zaliha() {
    if (!context_.sets || first_show_.pending()) return;  // drawn when first shown
    const core::LoadedSets& sets = *context_.sets;
    // The models look at the old rows until they are told of the new ones.
    if (materials_model_) {
        materials_model_->set_rows(nullptr);
        price_list_model_->set_rows(nullptr);
        products_model_->set_rows(nullptr);
    }
    // After a failed read, what was read last.
    overview_ = pregled::build_overview(sets.last_good(DataSetId::zalihe), sets.last_good(DataSetId::cenovnik),
                                        sets.last_good(DataSetId::gotovi_proizvodi));
    // The models get pointers to the vectors inside `overview_`, not copies. Other code that
    // assigns `overview_` has to detach and attach them in the same way, or the tables would read
    // freed rows.
    if (materials_model_) {
        materials_model_->set_rows(&overview_.materials);
        price_list_model_->set_rows(&overview_.price_list);
        products_model_->set_rows(&overview_.products);
    }
    if (summary_) {
        const std::string money = i18n::format_valuta(overview_.summary.total_value);
        summary_->setText(core::to_qstring(
                pregled::summary_text(overview_.summary, pregled::Captions::current(), money)));
    }
}

// Gathers what a writer needs. The figures are those of the last refresh, passed as a pointer into
// this page, so the input must be used up before the next refresh. Captions, company record,
// currency and time are taken at the call, so the printed time can be later than the figures.
// Without held sets the company stays an empty object.
pregled::ReportInput PregledZalihaTab::report_input() const {
    pregled::ReportInput in;
    in.overview = &overview_;
    in.captions = pregled::Captions::current();
    if (context_.sets) in.company = context_.sets->get(DataSetId::podaci_firme);
    const std::string logo = core::resource_path("logo.png");
    // A missing logo leaves the path empty, and the report goes without it.
    if (QFileInfo::exists(core::to_qstring(logo))) in.logo_path = logo;
    in.report_time = core::to_std_string(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    in.currency = i18n::get_trenutna_valuta();
    return in;
}

// The full path is resolved against the working directory at the moment the message is built: in
// /home/ana, "PDF_izvestaji/a.pdf" becomes "/home/ana/PDF_izvestaji/a.pdf".
QString PregledZalihaTab::success_text(const QString& created, const QString& relative) const {
    return created + "!\n\n[FOLDER] " + prevod("fajl") + ": " + relative + "\n📍 " + prevod("puna_putanja") + ": " +
           QFileInfo(relative).absoluteFilePath() + "\n\n" +
           prevod("mozete_otvoriti_folder_klikom_na_dugme_otvori_folder");
}

// One of the two reports: where it goes, how it is written, and what the
// user is told of it.
struct PregledZalihaTab::Report {
    // Used to create the folder, and as the reason in the error text when that fails.
    std::string_view folder;
    // The name it returns already begins with the folder, so write_report does not join the two.
    std::string (*file_name)(std::string_view stamp);
    QString progress_title;
    core::Status (*write)(const pregled::ReportInput& input, const std::string& path, const core::Progress& progress);
    // The error message naming its reason: the folder that could not be
    // made, or reason(failure) when the file was not written.
    std::string (*error_text)(const std::string& reason);
    std::string (*reason)(const core::Failure& failure);
    QString created;  // the first line of the success message
};

// The members are plain function pointers, which lambdas without captures convert to; a lambda
// here that captured something would not compile. The initialisers must keep the order in which
// Report declares its members.
void PregledZalihaTab::stampaj_pdf() {
    write_report({.folder = pregled::PDF_FOLDER,
                  .file_name = pregled::pdf_file_name,
                  .progress_title = prevod("napredak_pdf_pregleda_zaliha"),
                  .write = pregled::write_pdf,
                  .error_text = [](const std::string& reason) {
                      return i18n::format_prevod("greska_pri_kreiranju_pdf", Json{{"e", reason}});
                  },
                  .reason = [](const core::Failure& failure) { return failure.text(); },
                  .created = prevod("pdf_izvestaj_je_uspesno_kreiran")});
}

void PregledZalihaTab::izvezi_excel() {
    write_report({.folder = pregled::EXCEL_FOLDER,
                  .file_name = pregled::excel_file_name,
                  .progress_title = prevod("napredak_izvoz_pregleda_zaliha"),
                  .write = pregled::write_workbook,
                  .error_text = [](const std::string& reason) {
                      // Passing the failure's whole text as {e} would put this sentence inside
                      // itself, hence the separate `reason` below.
                      return i18n::format_prevod("greska_pri_kreiranju_excel_fajla", Json{{"e", reason}});
                  },
                  // The workbook's refusal is this error message itself; its {e} is the reason.
                  .reason = [](const core::Failure& failure) { return failure.field("e"); },
                  .created = prevod("excel_izvestaj_je_uspesno_kreiran")});
}

// Runs one report from folder to message: make the folder, fix the file name, let export_to call
// the writer, then remember the file. The callbacks capture locals by reference, which holds
// because export_to hands back its result before this method returns.
void PregledZalihaTab::write_report(const Report& report) {
    const auto fail = [&](const std::string& reason) {
        const std::string text = report.error_text(reason);
        std::cout << text << std::endl;
        dialogs_->error(prevod("greska"), core::to_qstring(text));
    };
    // mkpath works from the working directory and also succeeds when the folder already exists.
    if (!QDir().mkpath(core::to_qstring(report.folder))) {
        fail(std::string(report.folder));
        return;
    }
    const QString relative = core::to_qstring(report.file_name(core::to_std_string(stamp_now())));
    vlx::ui::Export how;
    // The clicked button, or null when the method is called directly and not through a signal.
    how.widget = qobject_cast<QWidget*>(sender());
    how.progress_title = report.progress_title;
    how.told = vlx::ui::ExportTold::in_boxes(*dialogs_);
    // Unlike `fail`, this opens no box itself: it logs the text and returns it to export_to, which
    // has the dialogs through `how.told`.
    how.failed = [&](const core::Failure& failure) {
        const std::string text = report.error_text(report.reason(failure));
        std::cout << text << std::endl;
        return core::to_qstring(text);
    };
    how.done = [&](const QString& file) { return success_text(report.created, file); };
    // The input is built only when the writer is called, so the report time belongs to the writing
    // itself.
    const QString written = vlx::ui::export_to(how, relative, [&](const QString& path, const core::Progress& progress) {
        return report.write(report_input(), core::to_std_string(path), progress);
    });
    // An empty result means no file was written, and `last_report_` keeps the previous one.
    if (!written.isEmpty()) last_report_ = written;
}

// Opens the working directory, the common parent of both report folders, and not either folder
// itself.
void PregledZalihaTab::otvori_folder() {
    const auto fail = [this](const QString& error) {
        dialogs_->error(prevod("greska"), core::to_qstring(i18n::format_prevod(
                                                  "greska_pri_otvaranju_foldera",
                                                  Json{{"e", core::to_std_string(error)}})));
    };
    // Both folders are made first so that the user finds them even before any report was written.
    // The first one that cannot be made ends the method, with its name as the reason.
    for (const std::string_view folder : {pregled::PDF_FOLDER, pregled::EXCEL_FOLDER}) {
        if (!QDir().mkpath(core::to_qstring(folder))) {
            fail(core::to_qstring(folder));
            return;
        }
    }
    const QString here = QDir::currentPath();
    // The opener is a std::function and must not be empty, since calling an empty one throws.
    if (!open_folder_(here)) {
        fail(here);
        return;
    }
    dialogs_->info(prevod("info"), prevod("folder_sa_izvestajima_je_otvoren"));
}

}  // namespace vlx::stock
