// The production pages' buttons named by their translation key.
#include "production/ui/keyed_button.h"

#include <utility>

#include <QPushButton>

#include "i18n/jezici.h"

namespace vlx::production {

QPushButton* keyed_button(const char* key, QWidget* parent, QObject* receiver, std::function<void()> action) {
    auto* b = new QPushButton(i18n::prevod(key), parent);
    b->setObjectName(QString::fromLatin1(key));
    QObject::connect(b, &QPushButton::clicked, receiver, [action = std::move(action)] { action(); });
    return b;
}

}  // namespace vlx::production
