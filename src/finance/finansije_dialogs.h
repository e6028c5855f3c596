// The finances page's windows: the income and expense edit windows, which
// return what the user saved and never save themselves, and the multi-item
// dialog, which hands its items to the page's finish and closes when the
// page took them. Each says inside itself why it refused what was typed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>

#include "core/json.h"
#include "core/result.h"
#include "finance/finance_records.h"
#include "finance/multi_item.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QWidget;

namespace vlx::ui {
class RowsModel;
}

namespace vlx::finance {

using ui::RowsModel;

// What the windows offer as choices.
struct Choices {
    std::vector<std::string> kupci, racuni;
};

// Why the edit of the saved fields would be refused; nothing when it may be
// stored.
using EditCheck = std::function<std::optional<core::Failure>(const FinanceForm&)>;

class FinanceEditor {
public:
    virtual ~FinanceEditor() = default;
    // The fields as saved once `check` took them; nothing when cancelled.
    virtual std::optional<FinanceForm> edit(Vrsta vrsta, const Json& record, const Choices& choices,
                                            const EditCheck& check) = 0;
};

// The edit window as a dialog over `parent`. It stays open while the check
// refuses (without one, while a number does not read), and says why.
class WidgetFinanceEditor : public FinanceEditor {
public:
    explicit WidgetFinanceEditor(QWidget* parent) : parent_(parent) {}
    std::optional<FinanceForm> edit(Vrsta vrsta, const Json& record, const Choices& choices,
                                    const EditCheck& check) override;

private:
    QWidget* parent_;
};

// What a multi-item dialog starts with.
struct MultiItemSetup {
    Json cenovnik = Json::array();
    Json gotovi_proizvodi = Json::array();
    Choices choices;
    CodeSource new_code;
};

// Takes the items: nothing once they were stored (the dialog closes), else
// why not, which the dialog shows while it stays open.
using Finish = std::function<std::optional<QString>(const Json& items)>;

class MultiItemDialog : public QDialog {
    Q_OBJECT
public:
    MultiItemDialog(Vrsta vrsta, MultiItemSetup setup, Finish finish, QWidget* parent);

    void dodaj_stavku();
    void obrisi_stavku();
    void zavrsi_dodavanje();
    // Fills the code field as choosing the name from the list does.
    void izaberi_naziv(const QString& naziv);

    const Json& stavke() const { return stavke_; }
    QComboBox* opis() const { return opis_; }
    QLineEdit* sifra() const { return sifra_; }
    QComboBox* subjekt() const { return subjekt_; }
    QLineEdit* kolicina() const { return kolicina_; }
    QLineEdit* cena() const { return cena_; }
    QLineEdit* pdv() const { return pdv_; }
    QComboBox* racun() const { return racun_; }
    QTableView* stavke_tree() const { return tree_; }
    RowsModel* model() const { return model_; }
    // Why the last item or the finish was refused; hidden while nothing was.
    QLabel* refusal_line() const { return refusal_; }

private:
    void redraw();

    Vrsta vrsta_;
    MultiItemSetup setup_;
    Finish finish_;
    Json stavke_ = Json::array();
    QComboBox* opis_ = nullptr;
    QLineEdit* sifra_ = nullptr;
    QComboBox* tip_ = nullptr;
    QComboBox* subjekt_ = nullptr;
    QLineEdit* kolicina_ = nullptr;
    QLineEdit* cena_ = nullptr;
    QLineEdit* pdv_ = nullptr;
    QComboBox* racun_ = nullptr;
    QTableView* tree_ = nullptr;
    RowsModel* model_ = nullptr;
    QLabel* refusal_ = nullptr;
};

class MultiItemOpener {
public:
    virtual ~MultiItemOpener() = default;
    virtual void open(Vrsta vrsta, MultiItemSetup setup, Finish finish) = 0;
};

// Opens the dialog, not modal, over `parent`.
class WidgetMultiItemOpener : public MultiItemOpener {
public:
    explicit WidgetMultiItemOpener(QWidget* parent) : parent_(parent) {}
    void open(Vrsta vrsta, MultiItemSetup setup, Finish finish) override;

private:
    QWidget* parent_;
};

}  // namespace vlx::finance
