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

QLabel* refusal_line(QWidget* parent) {
    auto* line = new QLabel(parent);
    line->setObjectName(QStringLiteral("refusal"));
    line->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(ERROR_COLOUR)));
    line->setWordWrap(true);
    line->hide();
    return line;
}

void show_refusal(QLabel* line, const QString& text) {
    if (!line) return;
    line->setText(text);
    line->show();
}

}  // namespace vlx::ui
