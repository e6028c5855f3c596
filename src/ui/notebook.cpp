/*
 * Keeps a list of reactions and runs them in the order added whenever the current tab changes. A
 * page-shown reaction is an ordinary one that first tests whether its page is selected.
 */
#include "ui/notebook.h"

#include <exception>

#include <QPointer>

#include "core/app_logger.h"

namespace vlx::ui {

Notebook::Notebook(QWidget* parent) : QTabWidget(parent) {
    connect(this, &QTabWidget::currentChanged, this, &Notebook::run_reactions);
}

void Notebook::add_tab_change_reaction(Reaction reaction) { reactions_.push_back(std::move(reaction)); }

void Notebook::add_page_shown_reaction(QWidget* page, std::function<void()> reaction) {
    // Becomes null when the page is destroyed, so its reaction is then skipped.
    QPointer<QWidget> guarded(page);
    reactions_.push_back([this, guarded, reaction = std::move(reaction)](int) {
        if (guarded && is_selected(guarded)) reaction();
    });
}

bool Notebook::is_selected(const QWidget* widget) const {
    const QWidget* selected = currentWidget();
    // A widget nested anywhere inside the current tab counts as selected too.
    return selected && widget && (selected == widget || selected->isAncestorOf(widget));
}

QString Notebook::selected_title() const {
    const int index = currentIndex();
    return index < 0 ? QString() : tabText(index);
}

void Notebook::run_reactions(int index) {
    // Copy: a reaction may add another while we run.
    const auto reactions = reactions_;
    for (const auto& reaction : reactions) {
        // Caught per reaction, so one that fails does not keep the later ones from running.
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
