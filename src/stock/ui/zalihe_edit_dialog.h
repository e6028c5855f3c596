// The correction dialog of a stock entry: code, quantity, unit and price of
// one material. It checks what is typed through the caller and stays open
// while the check refuses, saying why over its buttons; it returns the
// fields and never saves.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QDialog>

#include "core/result.h"
#include "stock/stock_movements.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vlx::stock {

// Nothing when the fields may be saved; else the refusal to show.
using CorrectionCheck = std::function<std::optional<core::Failure>(const CorrectionForm&)>;

// Opens the dialog over `parent` with the starting values and waits: the
// fields once the check accepted them, nothing after a cancel.
using CorrectionEditor =
    std::function<std::optional<CorrectionForm>(QWidget* parent, const CorrectionForm& start, const CorrectionCheck& check)>;

class ZaliheEditDialog : public QDialog {
    Q_OBJECT
public:
    ZaliheEditDialog(QWidget* parent, const CorrectionForm& start, CorrectionCheck check);
    ~ZaliheEditDialog() override;

    CorrectionForm form() const;
    QLineEdit* code_field() const { return sifra_; }
    QLineEdit* quantity_field() const { return kolicina_; }
    QLineEdit* unit_field() const { return jedinica_; }
    QLineEdit* price_field() const { return cena_; }
    QPushButton* save_button() const { return save_; }
    QLabel* refusal_line() const { return refusal_; }

    // The save button: accepts when the check does, else shows its refusal.
    void save_changes();

private:
    QLineEdit* typed_field(std::string CorrectionForm::*member) const;

    CorrectionForm start_;
    CorrectionCheck check_;
    // The corrected fields, each with the member it fills (STOCK_FIELDS).
    std::vector<std::pair<std::string CorrectionForm::*, QLineEdit*>> typed_;
    QLineEdit* sifra_;
    QLineEdit* kolicina_;
    QLineEdit* jedinica_;
    QLineEdit* cena_;
    QPushButton* save_;
    QLabel* refusal_;
};

// The editor the page uses unless a test gives another.
std::optional<CorrectionForm> edit_correction(QWidget* parent, const CorrectionForm& start,
                                              const CorrectionCheck& check);

}  // namespace vlx::stock
