// Long choice lists (thousands of products) in a combo box: one list model
// whose strings are replaced whole, instead of an item object per choice.
#pragma once

#include <QStringList>

class QComboBox;

namespace vlx::ui {

// Replaces the combo box's choices with `choices`; the current index is -1
// afterwards, as after clear(). The combo box gets its list model on the
// first call, and from then on its width follows its minimum contents length
// (30 characters unless set) rather than its longest choice.
void set_choices(QComboBox* combo, const QStringList& choices);

}  // namespace vlx::ui
