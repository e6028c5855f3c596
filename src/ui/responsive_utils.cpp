#include "ui/responsive_utils.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace vlx::ui {
namespace {

// A vertical-only scroll area whose wheel moves a tenth of the visible
// height per notch, and whose content is as wide as the view.
class PageScrollArea : public QScrollArea {
public:
    explicit PageScrollArea(QWidget* parent) : QScrollArea(parent) {
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void wheelEvent(QWheelEvent* event) override {
        const int units = wheel_units(event->angleDelta().y());
        const int step = std::max(1, viewport()->height() / 10);
        verticalScrollBar()->setValue(verticalScrollBar()->value() + units * step);
        event->accept();
    }
};

QWidget* make_content(QScrollArea* area) {
    auto* content = new QWidget;
    content->setObjectName("scroll_content");
    area->setWidget(content);
    area->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return content;
}

}  // namespace

int wheel_units(int delta) {
#ifdef Q_OS_MACOS
    return -delta;
#else
    return -(delta / 120);
#endif
}

QWidget* add_scrolled_body(QBoxLayout* layout, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll, 1);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    return body;
}

std::pair<QWidget*, QWidget*> ScrollableTab::add_to(QTabWidget* notebook, const QString& title) {
    auto* outer = new QWidget;
    auto* layout = new QVBoxLayout(outer);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* area = new PageScrollArea(outer);
    layout->addWidget(area);
    QWidget* content = make_content(area);
    notebook->addTab(outer, title);
    return {outer, content};
}

ScrollPage::ScrollPage(QWidget* parent) {
    root = new QWidget(parent);
    if (parent) {
        auto* parent_layout = parent->layout() ? parent->layout() : new QVBoxLayout(parent);
        parent_layout->setContentsMargins(0, 0, 0, 0);
        parent_layout->addWidget(root);
    }
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    header = new QWidget(root);
    layout->addWidget(header);
    area = new PageScrollArea(root);
    layout->addWidget(area, 1);
    body = make_content(area);
}

}  // namespace vlx::ui
