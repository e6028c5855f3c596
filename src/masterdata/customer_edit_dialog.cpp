#include "masterdata/customer_edit_dialog.h"

#include <array>

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/text.h"
#include "i18n/jezici.h"
#include "masterdata/ui/page_widgets.h"
#include "ui/shown_windows.h"

namespace vlx::masterdata {
namespace {

using i18n::prevod;

constexpr int kWidth = 500;
constexpr int kHeight = 400;
constexpr int kEntryChars = 50;

}  // namespace

std::optional<CustomerForm> CustomerEditDialog::edit_customer(const QString& naziv, const CustomerForm& typed) {
    QDialog dialog(parent_);
    dialog.setWindowTitle(prevod("edit_client") + ": " + naziv);
    dialog.setModal(true);
    dialog.resize(kWidth, kHeight);

    auto* layout = new QVBoxLayout(&dialog);
    auto* frame = new QGroupBox(prevod("edit_client"), &dialog);
    auto* frame_layout = new QVBoxLayout(frame);
    layout->addWidget(frame);

    CustomerForm answer = typed;
    struct Field {
        const char* key;
        std::string CustomerForm::*value;
    };
    const std::array<Field, 6> fields = {{{"name", &CustomerForm::naziv},
                                          {"address", &CustomerForm::adresa},
                                          {"phone", &CustomerForm::telefon},
                                          {"email", &CustomerForm::email},
                                          {"tax_id", &CustomerForm::pib},
                                          {"registration_number", &CustomerForm::maticni_broj}}};
    std::array<QLineEdit*, 6> entries{};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        frame_layout->addWidget(new QLabel(prevod(fields[i].key) + ":", frame));
        entries[i] = new QLineEdit(core::to_qstring(typed.*fields[i].value), frame);
        vlx::ui::takes_up_to(entries[i], vlx::ui::longest::text(kEntryChars));
        frame_layout->addWidget(entries[i]);
    }

    if (!exec_save_cancel(dialog, layout)) return std::nullopt;
    for (std::size_t i = 0; i < fields.size(); ++i) answer.*fields[i].value = core::to_std_string(entries[i]->text());
    return answer;
}

}  // namespace vlx::masterdata
