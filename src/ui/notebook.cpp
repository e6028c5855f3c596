#include "ui/notebook.h"

#include <exception>

#include "core/app_logger.h"

namespace vlx::ui {

Notebook::Notebook(QWidget* parent) : QTabWidget(parent) {
    connect(this, &QTabWidget::currentChanged, this, &Notebook::run_reactions);
}

void Notebook::add_tab_change_reaction(Reaction reaction) { reactions_.push_back(std::move(reaction)); }

QString Notebook::selected_title() const {
    const int index = currentIndex();
    return index < 0 ? QString() : tabText(index);
}

void Notebook::run_reactions(int index) {
    // Copy: a reaction may add another while we run.
    const auto reactions = reactions_;
    for (const auto& reaction : reactions) {
        try {
            reaction(index);
        } catch (const std::exception& e) {
            qCWarning(vlx_log).noquote() << "Page-change reaction failed:" << e.what();
        } catch (...) {
            qCWarning(vlx_log) << "Page-change reaction failed";
        }
    }
}

}  // namespace vlx::ui
