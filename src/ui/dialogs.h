// Modal questions, messages and file choosers behind one small interface, so
// page logic can be driven by tests without a window.
#pragma once

#include <memory>
#include <optional>

#include <QString>

class QFileDialog;
class QWidget;

namespace vlx::ui {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void info(const QString& title, const QString& text) = 0;
    virtual void warning(const QString& title, const QString& text) = 0;
    virtual void error(const QString& title, const QString& text) = 0;
    virtual bool ask_yes_no(const QString& title, const QString& text) = 0;
    // A line of text; nothing when the user cancels. `masked` hides what is typed.
    virtual std::optional<QString> ask_text(const QString& title, const QString& prompt, bool masked = false) = 0;
    // A number; nothing when the user cancels. An answer that is no number,
    // reads two ways ("2,350"), is too large to store or lies below
    // `minimum`, is refused with an error and asked again.
    // Built on ask_text and error, so every implementation refuses alike.
    virtual std::optional<double> ask_number(const QString& title, const QString& prompt,
                                             std::optional<double> minimum = std::nullopt);
    // A folder; empty when the user cancels.
    virtual QString choose_folder(const QString& title, const QString& start = {}) = 0;
    virtual QString choose_open_file(const QString& title, const QString& filter = {}) = 0;
    virtual QString choose_save_file(const QString& title, const QString& suggested_name = {},
                                     const QString& filter = {}) = 0;
};

// What a file chooser asks for.
enum class FileChoice { folder, open_file, save_file };

// The file chooser the real dialogs show, not yet shown: a folder, a file to
// open or a file to save, starting at `start` (a folder, or for a save the
// suggested name) with the name filters of `filter` ("ZIP files (*.zip);;All
// files (*.*)"). A chooser that looks into the files it lists, as Qt's own
// icons do to tell a file's type and as the desktop's choosers do, opens
// and closes the open database and its journal files whenever their folder
// is shown, and that drops every lock the window's connection holds on
// them. This one tells icons and types from the names alone, and is Qt's
// own dialog outside Windows, whose locks are not dropped that way.
std::unique_ptr<QFileDialog> make_file_dialog(QWidget* parent, FileChoice choice, const QString& title,
                                              const QString& start = {}, const QString& filter = {});

// The real dialogs, as Qt's modal boxes over a parent widget.
// Why the number dialog refuses `answer`; nothing when it takes it.
std::optional<QString> number_refusal(const QString& answer, std::optional<double> minimum);

class WidgetDialogs : public Dialogs {
public:
    explicit WidgetDialogs(QWidget* parent) : parent_(parent) {}
    void info(const QString& title, const QString& text) override;
    void warning(const QString& title, const QString& text) override;
    void error(const QString& title, const QString& text) override;
    bool ask_yes_no(const QString& title, const QString& text) override;
    std::optional<QString> ask_text(const QString& title, const QString& prompt, bool masked) override;
    QString choose_folder(const QString& title, const QString& start) override;
    QString choose_open_file(const QString& title, const QString& filter) override;
    QString choose_save_file(const QString& title, const QString& suggested_name, const QString& filter) override;

private:
    QWidget* parent_;
};

}  // namespace vlx::ui
