// The line entry of a document page (delivery notes, invoices): a row with
// the product choice, code, quantity, unit and price fields and the add
// button; under it the table of the lines composed so far, with the buttons
// that delete the selected line and redraw the table. It holds the composed
// lines; what a line is, and what picking a product fills in, the page
// decides and wires to the buttons.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "core/json.h"
#include "documents/ui/json_rows_model.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class QVBoxLayout;
class QWidget;

namespace vlx::ui {
class Dialogs;
}

namespace vlx::documents {

struct LineEntryOptions {
    int product_width = 30;     // minimum contents length of the product choice
    bool total_column = false;  // a quantity x price column in the table
};

class LineEntry {
public:
    // Builds the row, the table and its buttons into `layout` of `group`.
    // Until then the widgets are null and the lines can still be held.
    void build(QWidget* group, QVBoxLayout* layout, const LineEntryOptions& options);

    QComboBox* proizvod() const { return proizvod_; }
    QLineEdit* sifra() const { return sifra_; }
    QLineEdit* kolicina() const { return kolicina_; }
    QLineEdit* jedinica() const { return jedinica_; }
    QLineEdit* cena() const { return cena_; }
    QPushButton* dodaj() const { return dodaj_; }
    QPushButton* obrisi() const { return obrisi_; }
    QPushButton* osvezi() const { return osvezi_; }
    QHBoxLayout* row() const { return row_; }  // the entry row, for what a page adds to it
    QTableView* view() const { return view_; }
    JsonRowsModel* model() const { return model_; }

    const Json& lines() const { return lines_; }
    // Appends the line, redraws, and empties the entry fields for the next.
    void add(Json line);
    // Drops every line (the document was created).
    void clear();
    void redraw();
    // Deletes the selected line; a warning when none is selected.
    void remove_selected(vlx::ui::Dialogs& dialogs);
    // The product choices of the price list and the finished goods; what is
    // typed in the choice stays. Unless the price list moved, they are built
    // again only when the finished goods' names or codes changed. With the
    // owner's sets, when `gotovi_proizvodi` is the held list, only records
    // changed in place or added since the last call are looked at.
    void set_product_choices(const Json& cenovnik, const Json& gotovi_proizvodi, bool cenovnik_moved = true,
                             const core::LoadedSets* sets = nullptr);

private:
    Json lines_ = Json::array();
    std::optional<std::vector<std::string>> goods_keys_;  // of the finished goods the choices were built from
    std::optional<std::uint64_t> goods_version_;         // of the held list they were taken from
    QComboBox* proizvod_ = nullptr;
    QLineEdit* sifra_ = nullptr;
    QLineEdit* kolicina_ = nullptr;
    QLineEdit* jedinica_ = nullptr;
    QLineEdit* cena_ = nullptr;
    QPushButton* dodaj_ = nullptr;
    QPushButton* obrisi_ = nullptr;
    QPushButton* osvezi_ = nullptr;
    QHBoxLayout* row_ = nullptr;
    QTableView* view_ = nullptr;
    JsonRowsModel* model_ = nullptr;
};

// The customer choice of a document page: the named customers, in their
// order; what is typed in the choice stays.
void fill_customer_choices(QComboBox* box, const Json& kupci);

// A status label whose text clears itself a while after it was shown.
class TimedStatus {
public:
    // Makes the label (for the caller's layout).
    QLabel* build(QWidget* parent);
    QLabel* label() const { return label_; }
    void show(const QString& text, int clear_after_ms);

private:
    QLabel* label_ = nullptr;
};

}  // namespace vlx::documents
