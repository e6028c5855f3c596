#include "ui/responsive_utils.h"

#include <optional>

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace vlx::ui {
namespace {

// A scroll area that lays itself out only when its content wants other
// room: a child laid out again asks the view to lay itself out too, and
// that paints the whole page anew, where asked while the content still
// wants the room it wanted nothing about the view changes.
class SteadyScrollArea : public QScrollArea {
public:
    explicit SteadyScrollArea(QWidget* parent) : QScrollArea(parent) {}

protected:
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest && widget()) {
            const QWidget* content = widget();
            const Wanted now{content->sizeHint(), content->minimumSizeHint(), content->minimumSize(),
                             content->maximumSize()};
            if (wanted_ && *wanted_ == now) return true;
            wanted_ = now;
        }
        return QScrollArea::viewportEvent(event);
    }

private:
    struct Wanted {
        QSize hint, least_hint, least, most;
        bool operator==(const Wanted&) const = default;
    };
    std::optional<Wanted> wanted_;
};

// A scroll area whose wheel moves a tenth of the visible height per notch,
// and whose content is as wide as the view, or as its minimum when wider.
class PageScrollArea : public SteadyScrollArea {
public:
    explicit PageScrollArea(QWidget* parent) : SteadyScrollArea(parent) {
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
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

void scroll_page_content(QWidget* page) {
    QLayout* layout = page ? page->layout() : nullptr;
    if (!layout) return;
    if (layout->count() == 1 && qobject_cast<QScrollArea*>(layout->itemAt(0)->widget())) return;
    auto* content = new QWidget;
    content->setObjectName("page_content");
    // Takes the layout from the page, and the widgets it lays out with it.
    content->setLayout(layout);
    auto* area = new SteadyScrollArea(page);
    area->setObjectName("page_scroll");
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(area);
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
