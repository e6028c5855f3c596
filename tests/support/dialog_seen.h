// Acting on a modal dialog once it is up, and what a test saw in it after
// pressing one of its buttons: whether it stayed open, the refusal it showed
// (its text and colour) and what its fields held.
#pragma once

#include <functional>

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <gtest/gtest.h>

namespace vlx::test {

// Runs `act` on the application's modal dialog as soon as there is one.
inline void when_dialog_shown(std::function<void(QDialog*)> act, int tries = 200) {
    QTimer::singleShot(10, [act = std::move(act), tries]() mutable {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            act(dialog);
        } else if (tries > 0) {
            when_dialog_shown(std::move(act), tries - 1);
        } else {
            ADD_FAILURE() << "no dialog was shown";
        }
    });
}

inline void click_button(QDialog* dialog, const QString& text) {
    for (auto* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() != text) continue;
        button->click();
        return;
    }
    ADD_FAILURE() << "no button \"" << text.toStdString() << "\"";
}

// The colour a widget's text is drawn in.
inline QColor text_colour(QWidget* widget) {
    widget->ensurePolished();
    return widget->palette().color(widget->foregroundRole());
}

struct DialogSeen {
    bool open_after_save = false;
    QString refusal;
    QColor refusal_colour;
    QSet<QString> typed;

    // What `dialog` shows now: its refusal is the shown label whose name
    // ends in "refusal".
    void take(QDialog* dialog) {
        open_after_save = dialog->isVisible();
        for (auto* label : dialog->findChildren<QLabel*>()) {
            if (!label->objectName().endsWith(QLatin1String("refusal")) || !label->isVisibleTo(dialog)) continue;
            refusal = label->text();
            refusal_colour = text_colour(label);
        }
        for (auto* edit : dialog->findChildren<QLineEdit*>()) typed.insert(edit->text());
    }
};

}  // namespace vlx::test
