// The shared notebook of the main window: a tab widget that keeps every
// page's reaction to a change of the selected page and runs them all, in the
// order they were added.
#pragma once

#include <functional>
#include <vector>

#include <QTabWidget>

namespace vlx::ui {

class Notebook : public QTabWidget {
    Q_OBJECT
public:
    // A reaction gets the newly selected page's index; it must find out
    // itself whether its own page is the one selected.
    using Reaction = std::function<void(int index)>;

    explicit Notebook(QWidget* parent = nullptr);

    // Reactions are never removed; one that throws does not stop the others.
    void add_tab_change_reaction(Reaction reaction);
    // A reaction to `page` becoming the selected page: `page` is the widget
    // the notebook holds for it, or any widget inside that one (the content
    // frame of a scrollable page). Runs among the others in the order added,
    // whatever the tab's text says.
    void add_page_shown_reaction(QWidget* page, std::function<void()> reaction);
    // Whether `widget` is, or lies inside, the selected page.
    bool is_selected(const QWidget* widget) const;
    // The title of the selected page (empty when none).
    QString selected_title() const;

private:
    void run_reactions(int index);
    std::vector<Reaction> reactions_;
};

}  // namespace vlx::ui
