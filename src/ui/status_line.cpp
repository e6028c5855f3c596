#include "ui/status_line.h"

#include <QLabel>
#include <QTimer>

namespace vlx::ui {

void clear_status_after(QLabel* label, int delay_ms, std::function<void()> clear) {
    if (!label) return;
    static const QString TIMER_NAME = QStringLiteral("status_clear_timer");
    auto* timer = label->findChild<QTimer*>(TIMER_NAME, Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(label);
        timer->setObjectName(TIMER_NAME);
        timer->setSingleShot(true);
    }
    QObject::disconnect(timer, &QTimer::timeout, nullptr, nullptr);
    if (!clear) clear = [label] { label->clear(); };
    QObject::connect(timer, &QTimer::timeout, label, std::move(clear));
    timer->start(delay_ms);
}

}  // namespace vlx::ui
