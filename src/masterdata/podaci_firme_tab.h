// The company-data page: the company record with its language, currency and theme.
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

namespace vlx::masterdata {

class PodaciFirmeTab : public QObject {
    Q_OBJECT
public:
    PodaciFirmeTab(QWidget* parent, SharedJson podaci_firme_data_in, std::function<void()> refresh_callback = {});

    void create_tab(vlx::ui::Notebook* notebook);
    void refresh_tab();

    QWidget* parent_widget() const { return parent_; }
    QWidget* page() const { return page_; }
    QString title() const;

    SharedJson podaci_firme_data;

private:
    QWidget* parent_;
    Json company_record_;
    std::function<void()> refresh_callback_;
    QWidget* page_ = nullptr;
};

}  // namespace vlx::masterdata
