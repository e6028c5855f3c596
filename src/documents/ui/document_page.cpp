// The pieces the delivery-notes and pro-forma invoices pages are built from.
#include "documents/ui/document_page.h"

#include <iostream>

#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include "documents/documents_fields.h"
#include "i18n/jezici.h"
#include "ui/busy_cursor.h"
#include "ui/dialogs.h"
#include "ui/notebook.h"
#include "ui/shown_windows.h"

namespace vlx::documents {

namespace df = documents::fields;

namespace {

// How long a warning stays on the status line, in milliseconds: ten seconds.
constexpr int WARNING_MS = 10000;

}  // namespace

QString DocumentPage::tr_key(const char* key) { return QString::fromStdString(i18n::get_prevod(key)); }
QString DocumentPage::tr_params(const char* key, const Json& params) {
    return QString::fromStdString(i18n::get_prevod_sa_parametrima(key, params));
}
// The size is passed along because a string_view need not end in a zero byte.
QString DocumentPage::qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
std::string DocumentPage::today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

// dialogs_ takes its pointer from own_dialogs_, so own_dialogs_ has to stay declared first in the
// class. set_dialogs changes only the pointer; the page's own dialogs live on until the page goes.
DocumentPage::DocumentPage(const vlx::ui::PageContext& context)
    : context_(context),
      own_dialogs_(std::make_unique<vlx::ui::WidgetDialogs>(context.root)),
      dialogs_(own_dialogs_.get()),
      open_folder_([](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }) {}

// Defined here because the header only forward-declares Dialogs, and unique_ptr needs the full
// type to delete it.
DocumentPage::~DocumentPage() = default;

// Runs before the other build steps, which use page_ as the parent of their widgets.
QVBoxLayout* DocumentPage::build_page(vlx::ui::Notebook* notebook) {
    page_ = new QWidget();
    notebook->addTab(page_, title());
    auto* main = new QVBoxLayout(page_);
    main->setContentsMargins(10, 10, 10, 10);
    return main;
}

// Sets kupac_, which data_replaced and refresh_choices read as the sign that the page is built;
// both then use the line entry too, so build_lines belongs to the same setup.
QHBoxLayout* DocumentPage::build_header(QVBoxLayout* main, const char* group_key, const char* number_key) {
    auto* group = new QGroupBox(tr_key(group_key), page_);
    auto* row = new QHBoxLayout(group);
    kupac_ = new QComboBox(group);
    kupac_->setEditable(true);
    kupac_->setMinimumContentsLength(45);
    datum_ = new QLineEdit(qs(today()), group);
    broj_ = new QLineEdit(group);
    broj_->setReadOnly(true);
    vlx::ui::takes_up_to(kupac_, vlx::ui::longest::text(45));
    vlx::ui::takes_up_to(datum_, vlx::ui::longest::date());
    row->addWidget(new QLabel(tr_key("kupac") + ":", group));
    row->addWidget(kupac_, 3);
    row->addWidget(new QLabel(tr_key("datum") + ":", group));
    row->addWidget(datum_, 1);
    row->addWidget(new QLabel(tr_key(number_key) + ":", group));
    row->addWidget(broj_, 1);
    main->addWidget(group);
    // A customer the user picks or types while the document already holds
    // lines for another: the lines stay, and the page says so.
    const auto customer_changed = [this] {
        // Without lines there is nothing entered for another customer, and going back to the
        // customer of the first line is no conflict either.
        if (lines_.lines().empty() || kupac_->currentText().trimmed() == draft_customer_) return;
        show_warning(tr_params("nacrt_ima_stavke_pre_promene_kupca",
                               Json{{"broj", lines_.lines().size()},
                                    {"kupac", kupac_->currentText().trimmed().toStdString()}}));
    };
    // activated and textEdited fire only on the user's own actions, so clearing the form or
    // setting the customer from code raises no warning.
    connect(kupac_, &QComboBox::activated, this, customer_changed);
    connect(kupac_->lineEdit(), &QLineEdit::textEdited, this, customer_changed);
    return row;
}

QVBoxLayout* DocumentPage::build_lines(QVBoxLayout* main, const char* group_key, const LineEntryOptions& options) {
    auto* group = new QGroupBox(tr_key(group_key), page_);
    auto* column = new QVBoxLayout(group);
    lines_.build(group, column, options);
    main->addWidget(group);
    return column;
}

void DocumentPage::build_buttons(QVBoxLayout* main, const Buttons& buttons) {
    auto* row = new QHBoxLayout();
    // The order here is the order of the buttons on the page. The entries point at the caller's
    // functions, which is enough while this method runs.
    const std::pair<const char*, const std::function<void()>*> captioned[] = {
            {buttons.create_key, &buttons.create}, {"izmeni_dugme", &buttons.edit},
            {buttons.delete_key, &buttons.remove}, {"osvezi", &buttons.refresh},
            {buttons.print_key, &buttons.print},   {"otvori_pdf_folder", &buttons.open_folder}};
    for (const auto& [key, action] : captioned) {
        auto* button = new QPushButton(tr_key(key), page_);
        // The action is copied into the connection because `buttons` may be gone by the time of
        // the click. Each action has to be set, as it is run without a test.
        connect(button, &QPushButton::clicked, this, [run = *action] { run(); });
        row->addWidget(button);
    }
    row->addStretch();
    main->addLayout(row);
}

// The view does not take ownership of the model, so the page has to keep it alive as long as the
// list uses it.
void DocumentPage::build_list(QVBoxLayout* main, JsonRowsModel* model, const std::function<void()>& edit) {
    lista_model_ = model;
    lista_ = new QTableView(page_);
    lista_->setModel(lista_model_);
    lista_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista_->setSelectionMode(QAbstractItemView::SingleSelection);
    lista_->verticalHeader()->hide();
    main->addWidget(lista_, 1);
    connect(lista_, &QTableView::doubleClicked, this, [edit] { edit(); });
}

bool DocumentPage::has_selection() const { return !lista_->selectionModel()->selectedRows().isEmpty(); }

std::string DocumentPage::selected_broj() const {
    const auto rows = lista_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return {};
    // selectedRows gives the index in column 0, so the model has to return the document's number
    // under UserRole there.
    return lista_model_->data(rows.front(), Qt::UserRole).toString().toStdString();
}

// The pointer leads into `list` itself and holds only until that list is changed or replaced.
const Json* DocumentPage::document_of(const Json& list, const std::string& broj) {
    for (const Json& document : list)
        if (core::text_of(document, df::BROJ) == broj) return &document;
    return nullptr;
}

// draft_customer_ is left alone: it is not consulted while there are no lines, and the next first
// line sets it anew. The number stays empty until the page proposes another.
void DocumentPage::clear_form() {
    lines_.clear();
    kupac_->setCurrentText(QString());
    datum_->setText(qs(today()));
    broj_->clear();
}

void DocumentPage::add_line(Json line) {
    // The test comes before the add, while the list is still empty for a first line. If the first
    // line is entered for A and the second for B, the mark stays A.
    if (lines_.lines().empty()) draft_customer_ = kupac_ ? kupac_->currentText().trimmed() : QString();
    lines_.add(std::move(line));
}

void DocumentPage::show_warning(const QString& text) { status_.show(text, WARNING_MS); }

// Lines are dropped even before the page is built. Afterwards the half-typed entry row is emptied
// too, which clear_form does not do, since its product or price may come from the old data.
void DocumentPage::data_replaced() {
    lines_.clear();
    if (!kupac_) return;  // not built yet
    clear_form();
    lines_.proizvod()->setCurrentText(QString());
    for (QLineEdit* field : {lines_.sifra(), lines_.kolicina(), lines_.jedinica(), lines_.cena()}) field->clear();
    status_.label()->clear();
}

bool DocumentPage::refresh_choices() {
    const core::LoadedSets& sets = *context_.sets;
    // Each take runs in its own statement part, not inside an || chain, which would stop at the
    // first change and leave the other copies old. They run even before the page is built; the
    // changes used up then are not lost, because choices_filled_ is still false and forces the
    // first fill.
    const bool prices = cenovnik_.take(sets), goods = gotovi_.take(sets), customers = kupci_.take(sets);
    if (!kupac_) return false;
    if (customers || !choices_filled_) fill_customer_choices(kupac_, kupci_.get());
    // Goods alone can trigger this call; the third argument then is false, telling it that the
    // price list did not move.
    if (prices || goods || !choices_filled_)
        lines_.set_product_choices(cenovnik_.get(), gotovi_.get(), prices || !choices_filled_, &sets);
    choices_filled_ = true;
    return true;
}

std::optional<core::Result<std::string>> DocumentPage::print_document(const Json& list, const std::string& broj,
                                                                      PrintDocument print) const {
    const Json* document = document_of(list, broj);
    // An unknown number gives nullopt, kept apart from a refusal by the printer, so the page can
    // word the two differently.
    if (!document) return std::nullopt;
    const std::string stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")).toStdString();
    return vlx::ui::while_busy([&] {
        // The company record is read from the owner's sets at the moment of printing, not from a
        // copy held by the page.
        return print(*document, context_.sets->get(core::DataSetId::podaci_firme), PDF_FOLDER,
                     i18n::get_trenutna_valuta(), stamp);
    });
}

QString DocumentPage::printed_text(const char* key, const std::string& broj, const std::string& path) {
    // A relative path is resolved against the working folder, so the message can show both the
    // path as written and the full one.
    const QString absolute = QFileInfo(qs(path)).absoluteFilePath();
    return tr_params(key, Json{{"broj", broj}, {"fajl", path}, {"putanja", absolute.toStdString()}});
}

DocumentPage::FolderOpened DocumentPage::open_pdf_folder() {
    const QString folder = QDir::current().absoluteFilePath(QString::fromLatin1(PDF_FOLDER));
    // Tested first so that a folder that is not there gets its own message, apart from a desktop
    // that fails to open it.
    if (!QDir(folder).exists())
        return {Folder::missing, tr_params("folder_ne_postoji", Json{{"folder", PDF_FOLDER}})};
    if (!open_folder_(folder)) {
        std::cout << "Error otvaranju foldera: " << folder.toStdString() << std::endl;
        return {Folder::failed, tr_params("greska_pri_otvaranju_foldera", Json{{"e", folder.toStdString()}})};
    }
    return {Folder::opened, tr_params("folder_otvoren", Json{{"folder", PDF_FOLDER}})};
}

}  // namespace vlx::documents
