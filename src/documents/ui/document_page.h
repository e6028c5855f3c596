// What the delivery-notes and the pro-forma invoices pages share: the
// customer, date and number of the document being composed over its line
// entry, the button row, the list of stored documents and the one selected,
// the customer and product choices, printing the selected document into
// "PDF_izvestaji" and opening that folder, and the seams their tests fill.
// Each page builds its own layout from these pieces and words its own
// messages.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QObject>
#include <QString>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/result.h"
#include "documents/ui/json_rows_model.h"
#include "documents/ui/line_entry.h"
#include "ui/page.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace vlx::ui {
class Dialogs;
}

namespace vlx::documents {

// The folder every document of these pages is printed into, under the
// working folder.
inline constexpr const char* PDF_FOLDER = "PDF_izvestaji";

class DocumentPage : public QObject, public vlx::ui::Page {
    Q_OBJECT
public:
    using OpenFolder = std::function<bool(const QString& path)>;
    // Seams for tests: scripted dialogs (not owned), the folder opener.
    void set_dialogs(vlx::ui::Dialogs* dialogs) { dialogs_ = dialogs; }
    void set_open_folder(OpenFolder open) { open_folder_ = std::move(open); }

    QWidget* page() const override { return page_; }
    // The document being composed is emptied: its lines may name stock or
    // products the replaced data no longer hold.
    void data_replaced() override;
    const Json& stavke() const { return lines_.lines(); }
    QComboBox* kupac_combo() const { return kupac_; }
    QLineEdit* datum_entry() const { return datum_; }
    QLineEdit* broj_entry() const { return broj_; }
    QComboBox* proizvod_combo() const { return lines_.proizvod(); }
    QLineEdit* sifra_entry() const { return lines_.sifra(); }
    QLineEdit* kolicina_entry() const { return lines_.kolicina(); }
    QLineEdit* jedinica_entry() const { return lines_.jedinica(); }
    QLineEdit* cena_entry() const { return lines_.cena(); }
    QLabel* status_label() const { return status_.label(); }
    QTableView* stavke_tree() const { return lines_.view(); }
    JsonRowsModel* stavke_model() const { return lines_.model(); }

protected:
    explicit DocumentPage(const vlx::ui::PageContext& context);
    ~DocumentPage() override;

    // The translation of a key, and of a key with its parameters filled in.
    static QString tr_key(const char* key);
    static QString tr_params(const char* key, const Json& params);
    static QString qs(std::string_view text);
    // Today as "yyyy-MM-dd".
    static std::string today();

    // The page's widget as a tab of `notebook` under the page's title, and
    // its main column.
    QVBoxLayout* build_page(vlx::ui::Notebook* notebook);
    // The group titled `group_key` with the customer choice, the date (today)
    // and the read-only number under `number_key`; the row, for what a page
    // adds to it.
    QHBoxLayout* build_header(QVBoxLayout* main, const char* group_key, const char* number_key);
    // The group titled `group_key` with the line entry; its column.
    QVBoxLayout* build_lines(QVBoxLayout* main, const char* group_key, const LineEntryOptions& options);
    // What the button row does: create, edit, delete, refresh, print, open
    // the folder; the three that differ are captioned by the page.
    struct Buttons {
        const char* create_key;
        const char* delete_key;
        const char* print_key;
        std::function<void()> create, edit, remove, refresh, print, open_folder;
    };
    void build_buttons(QVBoxLayout* main, const Buttons& buttons);
    // The list of stored documents over `model`, one row selected at a time;
    // a double click runs `edit`.
    void build_list(QVBoxLayout* main, JsonRowsModel* model, const std::function<void()>& edit);

    // The number of the selected document (empty when none is selected).
    bool has_selection() const;
    std::string selected_broj() const;
    // The first document of the number in `list`, or none.
    static const Json* document_of(const Json& list, const std::string& broj);
    // The form empty again after a document was created.
    void clear_form();
    // Adds a line to the document being composed; the first line marks the
    // customer the lines are entered for.
    void add_line(Json line);
    // A warning on the page's status line.
    virtual void show_warning(const QString& text);

    // Takes the price list, finished goods and customers the owner holds and
    // builds the choices again when theirs moved; false before the page is
    // built.
    bool refresh_choices();

    using PrintDocument = core::Result<std::string> (*)(const Json& document, const Json& company,
                                                        const std::string& folder, std::string_view currency,
                                                        std::string_view stamp);
    // Prints the first document of `broj` in `list` into PDF_FOLDER with the
    // held company record, the busy cursor shown meanwhile: the path written
    // or the refusal; nothing when the list holds no such document.
    std::optional<core::Result<std::string>> print_document(const Json& list, const std::string& broj,
                                                            PrintDocument print) const;
    // The text of a printed document's message: its number, file and full path.
    static QString printed_text(const char* key, const std::string& broj, const std::string& path);

    // Opens PDF_FOLDER in the desktop's file browser, and what to tell.
    enum class Folder { missing, failed, opened };
    struct FolderOpened {
        Folder outcome;
        QString text;
    };
    FolderOpened open_pdf_folder();

    vlx::ui::PageContext context_;
    std::unique_ptr<vlx::ui::Dialogs> own_dialogs_;
    vlx::ui::Dialogs* dialogs_;
    OpenFolder open_folder_;

    // What the form's choices show (a set whose read failed keeps what was
    // shown); the operations read the owner's sets, never these.
    core::HeldCopy gotovi_{core::DataSetId::gotovi_proizvodi};
    core::HeldCopy cenovnik_{core::DataSetId::cenovnik};
    core::HeldCopy kupci_{core::DataSetId::kupci};
    bool choices_filled_ = false;
    QString draft_customer_;  // the customer shown when the first line was added
    LineEntry lines_;  // the lines of the document being composed
    TimedStatus status_;

    QWidget* page_ = nullptr;
    QComboBox* kupac_ = nullptr;
    QLineEdit* datum_ = nullptr;
    QLineEdit* broj_ = nullptr;
    QTableView* lista_ = nullptr;
    JsonRowsModel* lista_model_ = nullptr;
};

}  // namespace vlx::documents
