#include "ui/choices.h"

#include <QComboBox>
#include <QStringListModel>

namespace vlx::ui {

void set_choices(QComboBox* combo, const QStringList& choices) {
    if (!combo) return;
    auto* model = qobject_cast<QStringListModel*>(combo->model());
    if (!model) {
        model = new QStringListModel(combo);
        combo->setModel(model);
        // The width comes from the minimum contents length, not from
        // measuring every choice (thousands of them) when the window shows.
        if (combo->minimumContentsLength() == 0) combo->setMinimumContentsLength(30);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    model->setStringList(choices);
    combo->setCurrentIndex(-1);
}

}  // namespace vlx::ui
