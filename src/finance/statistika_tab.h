// The statistics page: text statistics over the main data sets.
// The page's place, title and refresh operations are wired; its body comes
// with a later version.
#pragma once

#include <functional>

#include <QObject>
#include <QString>

#include "core/json.h"

class QWidget;

namespace vlx::ui {
class Notebook;
}

namespace vlx::finance {

class StatistikaTab : public QObject {
    Q_OBJECT
public:
    StatistikaTab(QWidget* parent, std::function<void()> refresh_callback = {});

    void create_tab(vlx::ui::Notebook* notebook);
    void refresh_statistike();

    QWidget* parent_widget() const { return parent_; }
    QWidget* page() const { return page_; }
    QString title() const;


private:
    QWidget* parent_;
    std::function<void()> refresh_callback_;
    QWidget* page_ = nullptr;
};

}  // namespace vlx::finance
