// The helpers the accounting sub-tab views share.
#include "accounting/ui/view_support.h"

#include <QComboBox>
#include <QLineEdit>

namespace vlx::accounting::views {

std::string text_of(const QLineEdit* field) { return to_std_string(field->text()); }

// Index 0 counts as a choice; Qt gives -1 when nothing is selected.
std::string chosen_text(const QComboBox* list) {
    return list->currentIndex() < 0 ? std::string() : to_std_string(list->currentText());
}

// The leading space lets the result follow a message's last word directly.
QString quoted(const std::string& name) { return QStringLiteral(" '") + to_qstring(name) + QStringLiteral("'"); }

}  // namespace vlx::accounting::views
