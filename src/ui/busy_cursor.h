// The busy cursor for work on the window's thread that can take longer
// than a moment (an import, an export, a report over years): the user sees
// that the window works, not that it froze.
#pragma once

namespace vlx::ui {

// While one lives, the cursor over every window is the busy one. Scopes
// nest; each ends its own. Nothing without a running application.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    // Whether a busy cursor is up.
    static bool shown();

private:
    bool set_;
};

// While one lives, the cursor is the normal one again over the busy cursor
// of work that stops to ask or tell the user something; nothing when no
// busy cursor is up.
class NormalCursor {
public:
    NormalCursor();
    ~NormalCursor();
    NormalCursor(const NormalCursor&) = delete;
    NormalCursor& operator=(const NormalCursor&) = delete;

private:
    bool set_;
};

}  // namespace vlx::ui

namespace vlx::ui {

// Runs `work` under the busy cursor and returns what it returns.
template <class Work>
decltype(auto) while_busy(Work&& work) {
    const BusyCursor busy;
    return work();
}

}  // namespace vlx::ui
