// A button of the production pages: its text the translation of its key,
// its object name the key (tests find it by that), its click the action.
#pragma once

#include <functional>

class QObject;
class QPushButton;
class QWidget;

namespace vlx::production {

QPushButton* keyed_button(const char* key, QWidget* parent, QObject* receiver, std::function<void()> action);

}  // namespace vlx::production
