// The paints each widget received while this filter watched: installed on
// a widget, or on the application for every widget.
#pragma once

#include <map>

#include <QEvent>
#include <QObject>

namespace vlx::test {

struct PaintsSeen : QObject {
    std::map<const QObject*, int> seen;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++seen[watched];
        return false;
    }
};

}  // namespace vlx::test
