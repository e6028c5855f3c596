// What the accounting sub-tab views share: the names each of them uses, and
// how a view reads an entry field or the chosen entry of a list and sets a
// name off in its messages.
#pragma once

#include <string>

#include <QString>

#include "core/data_sets.h"
#include "core/text.h"
#include "i18n/jezici.h"

class QComboBox;
class QLineEdit;

namespace vlx::accounting::views {

using core::DataSetId;
using core::to_qstring;
using core::to_std_string;
using i18n::prevod;

// The field's text as typed.
std::string text_of(const QLineEdit* field);
// The chosen entry of the list; empty while none is chosen, whatever an
// editable list shows.
std::string chosen_text(const QComboBox* list);
// " 'name'": a name set off in a message.
QString quoted(const std::string& name);

}  // namespace vlx::accounting::views
