// The backup page's widgets and the wiring from its buttons to the logic.
#include "system/backup_tab.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include "core/app_logger.h"
#include "core/config_manager.h"
#include "system/multiuser.h"
#include "system/reset_data.h"
#include "core/text.h"
#include "core/utils_storage.h"
#include "i18n/jezici.h"
#include "ui/dialogs.h"
#include "ui/notebook.h"
#include "ui/responsive_utils.h"
#include "ui/busy_cursor.h"
#include "ui/export_with_progress.h"
#include "ui/progress_dialog.h"
#include "ui/shown_windows.h"

using namespace vlx::core;

namespace vlx::system {
namespace {

using vlx::i18n::prevod;


// Forwards to whichever timer the page holds, so a test can swap the real
// timer for a fake one after the automatic backup was built.
class TimerProxy : public OneShotTimer {
public:
    // Keeps a reference to the page's unique_ptr, not to the timer inside it, so each call reaches
    // the timer held at that moment. The unique_ptr must outlive the proxy and must not be empty
    // when a call arrives.
    explicit TimerProxy(std::unique_ptr<OneShotTimer>& target) : target_(target) {}
    void arm(int ms, std::function<void()> callback) override { target_->arm(ms, std::move(callback)); }
    void cancel() override { target_->cancel(); }
    bool pending() const override { return target_->pending(); }

private:
    std::unique_ptr<OneShotTimer>& target_;
};

// The inner layout is what add_label and add_row later reach through panel->layout(), so a panel
// must come from here or get a layout of its own before they are used on it.
QGroupBox* add_panel(QVBoxLayout* layout, const QString& title) {
    auto* panel = new QGroupBox(title);
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(panel);
    return panel;
}

// Without a color no style sheet is set, and the label keeps the look it inherits from the window.
QLabel* add_label(QWidget* panel, const QString& text, int size, bool bold = false, const char* color = nullptr) {
    auto* label = new QLabel(text, panel);
    QFont font(QStringLiteral("Arial"), size);
    font.setBold(bold);
    label->setFont(font);
    label->setWordWrap(true);
    if (color) label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(color)));
    panel->layout()->addWidget(label);
    return label;
}

// Adds an empty row to the panel. The caller puts widgets into it from left to right and then
// calls finish_row.
QWidget* add_row(QWidget* panel) {
    auto* row = new QWidget(panel);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    panel->layout()->addWidget(row);
    return row;
}

// The stretch takes up the space on the right, so the widgets keep to the left. Call it after the
// last widget. The cast holds because add_row gives each row a QHBoxLayout.
void finish_row(QWidget* row) { static_cast<QHBoxLayout*>(row->layout())->addStretch(1); }

// Looks a button up by the object name given when it was made. Before create_tab there is no
// frame, and an automatic backup may run even then, so a null frame gives a null button.
QPushButton* button_named(QWidget* frame, const char* name) {
    return frame ? frame->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
}

// A label or a yes-no value of the configuration summary in the window's
// language; a path or a number as it is.
QString summary_text(const std::string& text) {
    // The match is exact, including case: "True" is translated, while "true" or "10" falls through
    // to the end and is shown as it came.
    static const std::pair<std::string_view, const char*> keys[] = {
            {"Database Mode", "config_database_mode"}, {"Share Folder Mode", "config_share_folder_mode"},
            {"Network Enabled", "config_network_enabled"}, {"Database Path", "config_database_path"},
            {"Max Users", "config_max_users"},         {"Audit Enabled", "config_audit_enabled"},
            {"Auto Backup", "config_auto_backup"},     {"Backup Interval", "config_backup_interval"},
            {"True", "config_true"},                   {"False", "config_false"},
    };
    for (const auto& [shown, key] : keys)
        if (text == shown) return prevod(key);
    return to_qstring(text);
}

}  // namespace

// The page can work before create_tab has built any widget: the dialogs and the automatic backup
// are ready here, and methods that touch a widget test it for null first. ensure_auto_backup reads
// clock_, so that must already point at a clock.
BackupTab::BackupTab(QWidget* parent, std::function<void()> refresh_callback)
    : parent_(parent), refresh_callback_(std::move(refresh_callback)) {
    // No QObject parent: the main window owns the page object itself.
    own_dialogs_ = std::make_unique<vlx::ui::WidgetDialogs>(parent);
    dialogs_ = own_dialogs_.get();
    dialog_runner_ = [](QDialog& dialog) { return dialog.exec(); };
    ensure_auto_backup();
}

BackupTab::~BackupTab() = default;

void BackupTab::ensure_auto_backup() {
    // A second call changes nothing, so a timer put in with set_timer is not replaced.
    if (auto_backup_) return;
    auto_backup_timer_ = std::make_unique<QtOneShotTimer>();
    AutoBackup::Hooks hooks;
    // A timer shot takes the same way as the button, through kreiraj_backup, so it too is skipped
    // while another operation runs. The hooks hold `this` and are valid only as long as the page
    // is.
    hooks.run_backup = [this] { kreiraj_backup(); };
    hooks.status = [this](const std::string& line) { dodaj_status(to_qstring(line)); };
    hooks.show_interval_error = [this](const Failure& refusal) {
        dialogs_->error(prevod("greska"), to_qstring(refusal.text()));
    };
    // The proxy comes first because the automatic backup is handed a reference to it.
    proxy_ = std::make_unique<TimerProxy>(auto_backup_timer_);
    auto_backup_ = std::make_unique<AutoBackup>(*proxy_, std::move(hooks), *clock_);
}

// Null brings back the page's own dialogs. Dialogs passed in stay the caller's and must live as
// long as the page uses them.
void BackupTab::set_dialogs(vlx::ui::Dialogs* dialogs) { dialogs_ = dialogs ? dialogs : own_dialogs_.get(); }
void BackupTab::set_timer(std::unique_ptr<OneShotTimer> timer) {
    // Cancels the old timer so that its waiting shot does not fire after the swap. The wait is not
    // carried over: the new timer runs only once it is armed. It must not be null, since the proxy
    // calls it without a test.
    if (auto_backup_timer_) auto_backup_timer_->cancel();
    auto_backup_timer_ = std::move(timer);
}
// Null goes back to the system clock, and in set_file_ops below to the real file operations, so
// neither pointer is null after a call.
void BackupTab::set_clock(const Clock* clock) { clock_ = clock ? clock : &system_clock(); }
void BackupTab::set_file_ops(FileOps* fs) { fs_ = fs ? fs : &real_file_ops(); }
void BackupTab::set_dialog_runner(std::function<int(QDialog&)> runner) { dialog_runner_ = std::move(runner); }

// Built anew for each operation, so it carries the clock and file operations set at that moment.
// `progress` is left unset here; operations that show a progress window fill it in themselves.
backup::Context BackupTab::context() {
    backup::Context ctx;
    ctx.status = [this](const std::string& line) { dodaj_status(to_qstring(line)); };
    ctx.clock = clock_;
    ctx.fs = fs_;
    return ctx;
}

// Lets one operation run at a time. After true the caller must reach end_operation on every way
// out, or each later operation is skipped. After false it must not call it, as the flag belongs to
// the operation still running. The flag is a plain member meant for nested calls, such as a timer
// shot handled while a dialog is open, not for several threads.
bool BackupTab::begin_operation(const char* what) {
    if (busy_) {
        dodaj_status(QStringLiteral("[WARNING] ") +
                     to_qstring(core::fail("operation_in_progress_skipped", "Another operation is in progress, skipped: {what}",
                                           Json{{"what", i18n::get_prevod(what)}})
                                        .text()));
        return false;
    }
    busy_ = true;
    return true;
}

void BackupTab::end_operation() { busy_ = false; }

// The key does two jobs: it picks the translated text and becomes the object name that
// button_named searches for. A key changed here must change there too, or the button is no longer
// found and disabled during its operation.
void BackupTab::add_button(QWidget* row, const char* key, std::function<void()> action, bool danger) {
    auto* button = new QPushButton(prevod(key), row);
    button->setObjectName(QString::fromLatin1(key));
    if (danger) button->setProperty("buttonStyle", QStringLiteral("Danger.TButton"));
    // The action is moved into the slot, which runs long after this method has returned. With
    // `this` as context the connection ends with the page.
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] { run_from_page(action); });
    row->layout()->addWidget(button);
}

// Runs a button's action and, if it wrote to the log, brings the newest line into view. Both the
// line count and the last line are compared because the count alone can miss a change: clearing a
// log of one line leaves one line again, with other text.
void BackupTab::run_from_page(const std::function<void()>& action) {
    const int lines = status_text_ ? status_text_->blockCount() : 0;
    const QString last = status_text_ ? status_text_->document()->lastBlock().text() : QString();
    action();
    // An action that ran without a log has nothing to show.
    if (!status_text_) return;
    if (status_text_->blockCount() != lines || status_text_->document()->lastBlock().text() != last)
        show_newest_status();
}

// Two areas scroll here, the log itself and the page around it. The log goes to its end first,
// because cursorRect depends on how far it is scrolled; then the page moves until that line is
// visible.
void BackupTab::show_newest_status() {
    if (!status_text_ || !scroll_ || !scroll_->widget()) return;
    status_text_->verticalScrollBar()->setValue(status_text_->verticalScrollBar()->maximum());
    QTextCursor end(status_text_->document());
    end.movePosition(QTextCursor::End);
    const QRect line = status_text_->cursorRect(end);
    // cursorRect counts from the log's viewport, while ensureVisible expects a point on the page's
    // content widget, hence the mapping. One line height of margin keeps the line off the edge.
    const QPoint at = status_text_->viewport()->mapTo(scroll_->widget(), line.center());
    scroll_->ensureVisible(at.x(), at.y(), 10, line.height());
}

QString BackupTab::title() const { return prevod("backup"); }

// Builds the panels from top to bottom, then fills them. The last two calls must stay at the end:
// dodaj_status drops lines while there is no log, and the saved automatic backup settings need
// their check box and field.
void BackupTab::create_tab(vlx::ui::Notebook* notebook) {
    frame_ = new QWidget;
    frame_->setObjectName(QStringLiteral("backup_tab"));
    notebook->addTab(frame_, title());
    // Its widgets belong to the frame.
    const vlx::ui::ScrollPage page(frame_);
    page.header->hide();
    scroll_ = page.area;
    // Creating the layout with the body as parent installs it there, which
    // create_multiuser_section relies on when it adds its panel through parent->layout().
    auto* layout = new QVBoxLayout(page.body);
    layout->setContentsMargins(10, 0, 10, 10);
    build_title(page.body, layout);
    build_backup_panel(layout);
    build_restore_panel(layout);
    build_danger_panel(layout);
    build_auto_backup_panel(layout);
    build_status_panel(layout);
    create_multiuser_section(page.body);

    refresh_backup();
    inicijalizuj_auto_backup();
}

void BackupTab::build_title(QWidget* body, QVBoxLayout* layout) {
    auto* title = new QLabel(prevod("backup_restore_sistema"), body);
    QFont title_font(QStringLiteral("Arial"), 16);
    title_font.setBold(true);
    title->setFont(title_font);
    title->setContentsMargins(0, 20, 0, 20);
    layout->addWidget(title);
}

// The object names "kreiraj_backup" and "backup_u_folder" are looked up again by the operations
// behind these buttons.
void BackupTab::build_backup_panel(QVBoxLayout* layout) {
    auto* backups = add_panel(layout, prevod("backup_podataka"));
    add_label(backups, prevod("kreirajte_backup_svih_podataka"), 10);
    QWidget* row = add_row(backups);
    add_button(row, "kreiraj_backup", [this] { kreiraj_backup(); });
    add_button(row, "backup_u_folder", [this] { backup_u_folder(); });
    add_button(row, "prikazi_backup_info", [this] { prikazi_backup_info(); });
    finish_row(row);
}

void BackupTab::build_restore_panel(QVBoxLayout* layout) {
    auto* restore = add_panel(layout, prevod("restore_podataka"));
    add_label(restore, prevod("upozorenje_restore_prepisace_podatke"), 10, true, "red");
    QWidget* row = add_row(restore);
    add_button(row, "restore_iz_backup", [this] { restore_iz_backup(); });
    add_button(row, "restore_iz_fajla", [this] { restore_iz_fajla(); });
    finish_row(row);
}

// The last argument marks both buttons as dangerous for the style. Nothing is deleted on the click
// alone: each action asks for confirmation first.
void BackupTab::build_danger_panel(QVBoxLayout* layout) {
    auto* danger = add_panel(layout, prevod("opasne_operacije"));
    add_label(danger, prevod("ove_operacije_su_nepovratne"), 12, true, "red");
    QWidget* row = add_row(danger);
    add_button(row, "obrisi_sve_podatke", [this] { obrisi_sve_podatke(); }, true);
    add_button(row, "resetuj_aplikaciju", [this] { resetuj_aplikaciju(); }, true);
    finish_row(row);
}

// The interval field takes five characters because the timer counts milliseconds in an int: 35791
// minutes are 2,147,460,000 ms and still fit under 2,147,483,647, while 35792 minutes are
// 2,147,520,000 ms and do not.
void BackupTab::build_auto_backup_panel(QVBoxLayout* layout) {
    auto* automatic = add_panel(layout, prevod("automatski_backup"));
    add_label(automatic, prevod("podesavanja_automatskog_backup"), 10);
    QWidget* row = add_row(automatic);
    auto_backup_var_ = new QCheckBox(prevod("omoguci_automatski_backup"), row);
    auto_backup_var_->setObjectName(QStringLiteral("omoguci_automatski_backup"));
    // clicked, not toggled: it fires for the user's click but not for setChecked.
    // toggle_auto_backup and inicijalizuj_auto_backup set the tick from code, and with toggled
    // that would start the handler again.
    connect(auto_backup_var_, &QCheckBox::clicked, this, [this] { run_from_page([this] { toggle_auto_backup(); }); });
    row->layout()->addWidget(auto_backup_var_);
    static_cast<QHBoxLayout*>(row->layout())->addSpacing(20);
    row->layout()->addWidget(new QLabel(prevod("interval_minuti") + QStringLiteral(":"), row));
    // "60" stands only until inicijalizuj_auto_backup puts in the interval from the settings.
    auto_backup_interval_var_ = new QLineEdit(QStringLiteral("60"), row);
    auto_backup_interval_var_->setObjectName(QStringLiteral("interval_minuti"));
    auto_backup_interval_var_->setMaximumWidth(auto_backup_interval_var_->fontMetrics().horizontalAdvance('0') * 12);
    // The most minutes the timer takes: "35791".
    vlx::ui::takes_up_to(auto_backup_interval_var_, vlx::ui::longest::text(5));
    row->layout()->addWidget(auto_backup_interval_var_);
    finish_row(row);
    row = add_row(automatic);
    // The same action as the button in the first panel, under a name of its own, so that
    // kreiraj_backup can find and disable both.
    add_button(row, "kreiraj_backup_sada", [this] { kreiraj_backup(); });
    add_button(row, "pauziraj_auto_backup", [this] { pauziraj_auto_backup(); });
    add_button(row, "nastavi_auto_backup", [this] { nastavi_auto_backup(); });
    finish_row(row);
}

void BackupTab::build_status_panel(QVBoxLayout* layout) {
    auto* status = add_panel(layout, prevod("status_backup"));
    status_text_ = new QPlainTextEdit(status);
    status_text_->setObjectName(QStringLiteral("status_text"));
    status_text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    status_text_->setWordWrapMode(QTextOption::WordWrap);
    // Room for fifteen lines in the current font: with a line spacing of 16 pixels, 15 * 16 + 10 =
    // 250.
    status_text_->setMinimumHeight(status_text_->fontMetrics().lineSpacing() * 15 + 10);
    status->layout()->addWidget(status_text_);
    QWidget* row = add_row(status);
    add_button(row, "osvezi_status", [this] { refresh_backup(); });
    add_button(row, "ocisti_status", [this] { ocisti_status(); });
    finish_row(row);
    // This panel takes the spare height when the window grows; the others keep their natural
    // height.
    layout->setStretchFactor(status, 1);
}

// Adds one line with the time of day in front. The time comes from the system and not from clock_,
// so a clock set for a test does not show here. Before create_tab there is no log and the line is
// dropped.
void BackupTab::dodaj_status(const QString& poruka) {
    if (!status_text_) return;
    status_text_->appendPlainText(QStringLiteral("[") + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) +
                                  QStringLiteral("] ") + poruka);
    status_text_->verticalScrollBar()->setValue(status_text_->verticalScrollBar()->maximum());
    // Redraw now, without running the event loop: a timer shot handled here
    // would start a backup inside the one that is writing this line.
    status_text_->viewport()->repaint();
}

// The log is not empty afterwards: it holds one line that says it was cleared.
void BackupTab::ocisti_status() {
    if (!status_text_) return;
    status_text_->clear();
    dodaj_status(QStringLiteral("🗑️ ") + prevod("status_cleared"));
}

// The two buttons and the automatic timer all end up here. The outcome is told in a box either
// way, and a call made while another operation runs leaves only a warning in the log.
void BackupTab::kreiraj_backup() {
    if (!begin_operation("kreiraj_backup")) return;
    // The work sits in a lambda so that its locals end with it: the progress window is gone and
    // the buttons are released before the result box opens. `progress` must outlive the backup,
    // which reports through its callback.
    const backup::LocalBackup result = [&] {
        const vlx::ui::DisabledWhile off(button_named(frame_, "kreiraj_backup"));
        const vlx::ui::DisabledWhile off_now(button_named(frame_, "kreiraj_backup_sada"));
        vlx::ui::WorkProgress progress(frame_, prevod("napredak_backup"), vlx::ui::WorkProgress::Cancel::never);
        backup::Context ctx = context();
        ctx.progress = progress.callback();
        return vlx::ui::while_busy([&] { return backup::kreiraj_backup(ctx); });
    }();
    if (result.ok) {
        dialogs_->info(prevod("uspeh"), prevod("backup_uspesno_kreiran") + QStringLiteral("!\n") +
                                            QString::number(result.broj_fajlova) + QStringLiteral(" ") +
                                            prevod("fajlova") + QStringLiteral("\n") + prevod("velicina") +
                                            QStringLiteral(": ") + to_qstring(result.velicina));
    } else {
        dialogs_->error(prevod("greska"),
                        prevod("greska_pri_kreiranju_backup_a") + QStringLiteral(":\n") + to_qstring(result.failure.text()));
    }
    // Released only after the box is closed. A timer shot that arrives while the box is open is
    // then skipped with a warning instead of starting a second backup underneath it.
    end_operation();
}

void BackupTab::backup_baze_podataka(const QString& backup_dir) { backup::backup_baze_podataka(backup_dir, context()); }

QString BackupTab::izracunaj_velicinu_backup(const QString& backup_dir) const {
    return to_qstring(backup::izracunaj_velicinu_backup(backup_dir));
}

// The folder is chosen before the operation is claimed, so backing out of the choice leaves
// nothing to release.
void BackupTab::backup_u_folder() {
    const QString folder = dialogs_->choose_folder(prevod("izaberite_folder_za_backup"));
    if (folder.isEmpty()) return;
    if (!begin_operation("backup_u_folder")) return;
    vlx::ui::Export how;
    how.widget = button_named(frame_, "backup_u_folder");
    how.progress_title = prevod("napredak_backup_zip");
    how.told = vlx::ui::ExportTold::in_boxes(*dialogs_);
    // A cancel left no file: said on the page's own log, as a cancel.
    how.told.canceled = [this](const QString& text) { dodaj_status(text); };
    how.canceled = QStringLiteral("[WARNING] ") + prevod("backup_zip_otkazan");
    how.failed = [](const core::Failure& failure) {
        return prevod("greska_pri_backup_u") + QStringLiteral(":\n") + to_qstring(failure.text());
    };
    how.done = [](const QString& zip) {
        return prevod("backup_zip_kreiran") + QStringLiteral("!\n") + prevod("lokacija") + QStringLiteral(": ") + zip;
    };
    // Fits the backup to what export_to expects: a failure, or the path of the zip. It works with
    // `chosen` and the progress it is given, not with the outer `folder`. The lambda refers to
    // local state and end_operation follows at once, so the work has to be over when export_to
    // returns.
    vlx::ui::export_to(how, folder, [&](const QString& chosen, const core::Progress& progress) -> core::Result<std::string> {
        backup::Context ctx = context();
        ctx.progress = progress;
        const backup::FolderBackup result = backup::backup_u_folder(chosen, ctx);
        if (!result.ok) return result.failure;
        return to_std_string(result.zip_path);
    });
    end_operation();
}

// A missing backup folder is tested first and told as information, not as an error. A real failure
// goes both to the log and to a box. The busy flag is not taken, so this does not block a backup.
void BackupTab::prikazi_backup_info() {
    const backup::InfoText info = backup::backup_info_text();
    if (info.no_backup_dir) {
        dialogs_->info(prevod("info"), prevod("backup_direktorijum_ne_postoji"));
    } else if (info.ok) {
        dialogs_->info(prevod("backup_info"), to_qstring(info.text));
    } else {
        dodaj_status(QStringLiteral("[ERROR] ") + prevod("greska_pri_prikazivanju_backup_info") + QStringLiteral(": ") +
                     to_qstring(info.failure.text()));
        dialogs_->error(prevod("greska"), prevod("greska_pri_prikazivanju_backup_info") + QStringLiteral(":\n") +
                                              to_qstring(info.failure.text()));
    }
}

void BackupTab::refresh_backup() { backup::refresh_backup(context()); }

void BackupTab::ucitaj_auto_backup_podesavanja() { auto_backup_->ucitaj_auto_backup_podesavanja(); }
void BackupTab::sacuvaj_auto_backup_podesavanja() { auto_backup_->sacuvaj_auto_backup_podesavanja(); }

// The answer of the logic, not the click, decides the tick. If the user ticks the box and the
// logic returns false, for example over an interval it refuses, the box is unticked again. Without
// the widgets the call counts as switched off with an empty interval.
void BackupTab::toggle_auto_backup() {
    const bool on = auto_backup_var_ && auto_backup_var_->isChecked();
    const QString text = auto_backup_interval_var_ ? auto_backup_interval_var_->text() : QString();
    const bool shown = auto_backup_->toggle_auto_backup(on, text.toStdString());
    if (auto_backup_var_) auto_backup_var_->setChecked(shown);
}

void BackupTab::pokreni_auto_backup() { auto_backup_->pokreni_auto_backup(); }
void BackupTab::zaustavi_auto_backup() { auto_backup_->zaustavi_auto_backup(); }
void BackupTab::pauziraj_auto_backup() { auto_backup_->pauziraj_auto_backup(); }
void BackupTab::nastavi_auto_backup() { auto_backup_->nastavi_auto_backup(); }

// The controls take the settings first, then the logic starts. Setting the tick from code does not
// emit clicked, so toggle_auto_backup is not run by it.
void BackupTab::inicijalizuj_auto_backup() {
    if (auto_backup_var_) auto_backup_var_->setChecked(auto_backup_->settings().enabled);
    if (auto_backup_interval_var_) auto_backup_interval_var_->setText(QString::number(auto_backup_->settings().interval));
    auto_backup_->inicijalizuj_auto_backup();
}

void BackupTab::set_restore_lock_limit(std::chrono::milliseconds limit) { restore_lock_limit_ = limit; }

void BackupTab::set_reporting_refresh(std::function<void(const core::Progress&)> refresh) {
    reporting_refresh_ = std::move(refresh);
}

// The refresh that reports its progress is preferred; the plain callback is used only when that
// one is not set. The closing 1 of 1 brings the bar to its end in each case, also when neither is
// set or the plain callback reported nothing.
void BackupTab::refresh_after_restore(const core::Progress& progress) {
    if (reporting_refresh_)
        reporting_refresh_(progress);
    else if (refresh_callback_)
        refresh_callback_();
    core::report_progress(progress, 1, 1);
}

// The pause is called with the time to wait. It captures nothing, so the options do not depend on
// the page after they are returned.
restore::Options BackupTab::restore_options() const {
    restore::Options options;
    options.lock_limit = restore_lock_limit_;
    // While another workstation holds the lock the window keeps painting and
    // its timers run; clicks wait, so nothing starts inside the restore.
    options.pause = [](std::chrono::milliseconds ms) {
        // The loop ends by its own timer: a pause of 200 ms returns after about 200 ms. A shot of
        // the automatic backup handled meanwhile finds the busy flag set and is skipped.
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    };
    return options;
}

namespace {

// Where the restore itself ends in its dialog: the window then reads every
// restored set again and draws the page in view.
constexpr std::size_t RESTORE_SHARE = 700;

// What a restore brought back: the database copy and its records, then the
// data-set files of the older form when any came back.
QString restored_lines(const restore::Result& result) {
    // The text begins with a line break so that it can follow straight after the success message.
    QString text = QStringLiteral("\n") +
                   to_qstring(core::Failure{"restore_baza_vracena",
                                            Json{{"file", to_std_string(result.restored_copy)}, {"rows", result.rows}},
                                            "The database was brought back from {file}: {rows} records"}
                                      .text());
    // With a count of 0 the text stays at the database line; with 3, a second line tells of three
    // files.
    if (result.count > 0)
        text += QStringLiteral("\n") + QString::number(result.count) + QStringLiteral(" ") + prevod("fajlova") +
                QStringLiteral(" ") + prevod("vraceno");
    return text;
}

// The line that tells where a damaged database file was kept, when one was.
QString damaged_kept_line(const restore::Result& result) {
    // Empty when nothing was kept, so callers can append the result without a test.
    if (result.kept_damaged.isEmpty()) return {};
    return QStringLiteral("\n") +
           to_qstring(core::Failure{"restore_damaged_kept",
                                    Json{{"path", QDir::toNativeSeparators(result.kept_damaged).toStdString()}},
                                    "The database file was damaged; it was kept as {path} and the backup put in "
                                    "its place"}
                          .text());
}

}  // namespace

// The question and the folder check come before begin_operation, so both early returns leave no
// flag to release. A failed restore skips the refresh, and the window keeps what it was showing.
void BackupTab::restore_iz_backup() {
    if (!dialogs_->ask_yes_no(prevod("potvrda"), prevod("restore_backup_question"))) return;
    // data() is passed without a length, so BACKUP_DIR has to end with a zero byte. isDir() is
    // also false when a plain file has that name.
    if (!QFileInfo(QString::fromUtf8(backup::BACKUP_DIR.data())).isDir()) {
        dialogs_->error(prevod("greska"), prevod("backup_direktorijum_ne_postoji"));
        return;
    }
    if (!begin_operation("restore_iz_backup")) return;
    // As in kreiraj_backup, the lambda closes the progress window and releases the button before
    // the result is told.
    const restore::Result result = [&] {
        const vlx::ui::DisabledWhile off(button_named(frame_, "restore_iz_backup"));
        vlx::ui::WorkProgress progress(frame_, prevod("napredak_restore"), vlx::ui::WorkProgress::Cancel::never);
        const core::Progress told = progress.callback();
        backup::Context ctx = context();
        // One bar serves two steps: the restore moves it from 0 to 700, and the refresh from 700
        // to PROGRESS_UNITS. Without the split the bar would fill up and then start again at the
        // refresh.
        ctx.progress = core::progress_part(told, 0, RESTORE_SHARE, backup::PROGRESS_UNITS);
        return vlx::ui::while_busy([&] {
            restore::Result restored = restore::restore_iz_backup(ctx, restore_options());
            // The window is ready again when the dialog closes.
            if (restored.ok)
                refresh_after_restore(
                        core::progress_part(told, RESTORE_SHARE, backup::PROGRESS_UNITS, backup::PROGRESS_UNITS));
            return restored;
        });
    }();
    if (result.ok) {
        QString text = prevod("restore_uspesno_zavrsen") + QStringLiteral("!") + restored_lines(result);
        // The note is optional and adds a line only when the restore left one.
        if (result.note) text += QStringLiteral("\n") + to_qstring(result.note->text());
        text += damaged_kept_line(result);
        dialogs_->info(prevod("uspeh"), text);
    } else {
        dialogs_->error(prevod("greska"),
                        prevod("greska_pri_restore_u") + QStringLiteral(":\n") + to_qstring(result.failure.text()));
    }
    end_operation();
}

// The file is picked first and the question comes second, both before begin_operation, so either
// can be given up without a flag to release.
void BackupTab::restore_iz_fajla() {
    const QString zip = dialogs_->choose_open_file(prevod("choose_zip_backup_file"), prevod("zip_file_filter"));
    if (zip.isEmpty()) return;
    if (!dialogs_->ask_yes_no(prevod("potvrda"), prevod("restore_zip_question"))) return;
    if (!begin_operation("restore_iz_fajla")) return;
    // The same steps and the same split of the bar as in restore_iz_backup, with the chosen zip as
    // the source; a change to the order there usually belongs here too.
    const restore::Result result = [&] {
        const vlx::ui::DisabledWhile off(button_named(frame_, "restore_iz_fajla"));
        vlx::ui::WorkProgress progress(frame_, prevod("napredak_restore_zip"), vlx::ui::WorkProgress::Cancel::never);
        const core::Progress told = progress.callback();
        backup::Context ctx = context();
        ctx.progress = core::progress_part(told, 0, RESTORE_SHARE, backup::PROGRESS_UNITS);
        return vlx::ui::while_busy([&] {
            restore::Result restored = restore::restore_iz_fajla(zip, ctx, restore_options());
            if (restored.ok)
                refresh_after_restore(
                        core::progress_part(told, RESTORE_SHARE, backup::PROGRESS_UNITS, backup::PROGRESS_UNITS));
            return restored;
        });
    }();
    if (result.ok) {
        dialogs_->info(prevod("uspeh"), prevod("restore_iz_zip_uspesno_zavrsen") + QStringLiteral("!") +
                                            restored_lines(result) + damaged_kept_line(result));
    } else {
        dialogs_->error(prevod("greska"),
                        prevod("greska_pri_restore_u_iz_zip") + QStringLiteral(":\n") + to_qstring(result.failure.text()));
    }
    end_operation();
}

// The reason for a failure stays in the local `error`; what the caller can see is whatever the
// restore writes to the log through the context.
void BackupTab::restore_baze_podataka(const QString& backup_dir) {
    std::string error;
    restore::restore_baze_podataka(backup_dir, context(), restore_options(), error);
}

void BackupTab::restore_baze_podataka_iz_zip(const QString& temp_dir) {
    std::string error;
    restore::restore_baze_podataka_iz_zip(temp_dir, context(), restore_options(), error);
}

// The path comes from the configuration at the moment of the call and not from db_path_var_, whose
// text the user can edit without that changing the database in use.
void BackupTab::obrisi_podatke_iz_baze() {
    reset_data::obrisi_podatke_iz_baze(get_config().get_database_path(), context());
}

void BackupTab::kreiraj_prazne_tabele_u_bazi() {
    reset_data::kreiraj_prazne_tabele_u_bazi(get_config().get_database_path(), context());
}

// False means that nothing was tried: another operation was running or the user said no. A
// deletion that failed still returns true, and its error has already been shown. The flag is held
// during the questions too, so no timer backup starts between them.
bool BackupTab::obrisi_sve_podatke() {
    if (!begin_operation("obrisi_sve_podatke")) return false;
    const DeleteOutcome outcome = obrisi_sve_podatke_bez_provere();
    end_operation();
    return outcome != DeleteOutcome::declined;
}

// The deletion itself, shared with resetuj_aplikaciju. The caller must already hold the busy flag.
// Going through obrisi_sve_podatke from there would not work, because begin_operation would find
// the flag set and refuse.
BackupTab::DeleteOutcome BackupTab::obrisi_sve_podatke_bez_provere() {
    // Two questions in a row, and a no to either returns before anything is deleted.
    if (!dialogs_->ask_yes_no(QStringLiteral("🚨 ") + prevod("delete_confirmation_title"), prevod("delete_all_question")))
        return DeleteOutcome::declined;
    if (!dialogs_->ask_yes_no(QStringLiteral("🚨 ") + prevod("final_confirmation_title"),
                              prevod("delete_all_final_question")))
        return DeleteOutcome::declined;
    // The deletion is handed a way to have the tables made again, so it need not know about
    // storage() itself.
    const reset_data::Result result =
        reset_data::obrisi_sve_podatke(context(), [] { storage().ensure_tables(); });
    if (!result.ok) {
        dialogs_->error(prevod("greska"),
                        prevod("greska_pri_brisanju_podataka") + QStringLiteral(":\n") + to_qstring(result.failure.text()));
        return DeleteOutcome::failed;
    }
    // Reached only after success. The test is needed because calling an empty std::function
    // throws.
    if (refresh_callback_) refresh_callback_();
    dialogs_->info(prevod("uspeh"), prevod("svi_podaci_su_obrisani") + QStringLiteral("!\n") +
                                        QString::number(result.count) + QStringLiteral(" ") + prevod("fajlova") +
                                        QStringLiteral(" ") + prevod("obrisano"));
    return DeleteOutcome::done;
}

// Deletes everything, then writes empty files, then creates empty tables; each step runs only if
// the deletion before it was done. The user answers three questions in all: the one here and the
// two of the deletion.
void BackupTab::resetuj_aplikaciju() {
    if (!dialogs_->ask_yes_no(QStringLiteral("[REFRESH] ") + prevod("reset_confirmation_title"), prevod("reset_question")))
        return;
    if (!begin_operation("resetuj_aplikaciju")) return;
    dodaj_status(QStringLiteral("[REFRESH] ") + prevod("starting_reset"));
    const DeleteOutcome deleted = obrisi_sve_podatke_bez_provere();
    // A failed deletion has shown its own error already; this adds that the reset was stopped
    // because of it.
    if (deleted == DeleteOutcome::failed) {
        // Empty files over data that is still there would hide what is left.
        dodaj_status(QStringLiteral("[ERROR] ") + prevod("greska_pri_resetovanju") + QStringLiteral(": ") +
                     prevod("reset_zaustavljen"));
        dialogs_->error(prevod("greska"),
                        prevod("greska_pri_resetovanju") + QStringLiteral(":\n") + prevod("reset_zaustavljen"));
    }
    // Both ways of not deleting end here. After a failure the user has been told above; after a no
    // the reset just stops, and only the flag has to be released.
    if (deleted != DeleteOutcome::done) {
        end_operation();
        return;
    }
    // Safe to overwrite only now, as the deletion is known to be done. A failure here returns
    // before the tables are touched.
    const reset_data::Result files = reset_data::napravi_prazne_fajlove(context());
    if (!files.ok) {
        dialogs_->error(prevod("greska"),
                        prevod("greska_pri_resetovanju") + QStringLiteral(":\n") + to_qstring(files.failure.text()));
        end_operation();
        return;
    }
    kreiraj_prazne_tabele_u_bazi();
    // The deletion refreshed the window once, before the empty files and tables existed; this
    // second call shows the state after the reset.
    if (refresh_callback_) refresh_callback_();
    dialogs_->info(prevod("uspeh"), prevod("aplikacija_je_resetovana") + QStringLiteral("!\n") +
                                        QString::number(files.count) + QStringLiteral(" ") + prevod("praznih_fajlova") +
                                        QStringLiteral(" ") + prevod("kreirano"));
    end_operation();
}

// An exception from building this section goes to the application log and no further, so
// create_tab still goes on to fill the status and start the automatic backup. `parent` must
// already have a layout.
void BackupTab::create_multiuser_section(QWidget* parent) {
    try {
        auto* panel = new QGroupBox(prevod("multi_user"), parent);
        panel->setObjectName(QStringLiteral("multi_user"));
        auto* inner = new QVBoxLayout(panel);
        inner->setContentsMargins(10, 10, 10, 10);
        parent->layout()->addWidget(panel);

        QFont bold(QStringLiteral("Arial"), 10);
        bold.setBold(true);
        build_mode_row(panel, bold);
        build_database_path_row(panel, bold);
        build_connection_buttons(panel);
        build_multiuser_hint(panel, inner);
    } catch (const std::exception& e) {
        qCWarning(vlx_log) << "Error creating multi-user section:" << e.what();
    }
}

// The mode is read once, while the page is built: green for the database, blue for the files. The
// mark for a shared folder is a separate label and can stand beside either.
void BackupTab::build_mode_row(QGroupBox* panel, const QFont& bold) {
    QWidget* row = add_row(panel);
    auto* mode_label = new QLabel(prevod("current_mode") + QStringLiteral(":"), row);
    mode_label->setFont(bold);
    row->layout()->addWidget(mode_label);
    static_cast<QHBoxLayout*>(row->layout())->addSpacing(10);
    const bool database = get_config().is_database_mode();
    auto* mode = new QLabel(database ? QStringLiteral("🗄️ ") + prevod("mode_sqlite_database")
                                     : QStringLiteral("[FILE] ") + prevod("mode_json_files"),
                            row);
    mode->setObjectName(QStringLiteral("current_mode"));
    mode->setStyleSheet(database ? QStringLiteral("color: green;") : QStringLiteral("color: blue;"));
    row->layout()->addWidget(mode);
    if (get_config().is_share_folder_mode()) {
        auto* shared = new QLabel(QStringLiteral("🌐 ") + prevod("network_shared"), row);
        shared->setStyleSheet(QStringLiteral("color: green;"));
        row->layout()->addWidget(shared);
    }
    finish_row(row);
}

// There is no finish_row here: without the stretch at the end the field itself takes the rest of
// the row, which suits a long path. apply_network_path writes to this field and
// test_database_connection shows its text.
void BackupTab::build_database_path_row(QGroupBox* panel, const QFont& bold) {
    QWidget* row = add_row(panel);
    auto* path_label = new QLabel(prevod("database_path_label") + QStringLiteral(":"), row);
    path_label->setFont(bold);
    row->layout()->addWidget(path_label);
    db_path_var_ = new QLineEdit(to_qstring(get_config().get_database_path()), row);
    db_path_var_->setObjectName(QStringLiteral("db_path"));
    db_path_var_->setMinimumWidth(db_path_var_->fontMetrics().horizontalAdvance('0') * 50);
    vlx::ui::takes_up_to(db_path_var_, vlx::ui::longest::text(50));
    row->layout()->addWidget(db_path_var_);
}

void BackupTab::build_connection_buttons(QGroupBox* panel) {
    QWidget* row = add_row(panel);
    // Unlike add_button, this takes the finished text, because these captions carry a mark in
    // front of the translation and the object name cannot stand for the key. `action` is moved
    // into the slot, since `add` and its arguments are gone by the time of a click.
    auto add = [&](const char* name, const QString& text, std::function<void()> action) {
        auto* button = new QPushButton(text, row);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] { run_from_page(action); });
        row->layout()->addWidget(button);
    };
    add("setup_share_folder", QStringLiteral("[REFRESH] ") + prevod("setup_share_folder"), [this] { setup_share_folder(); });
    add("show_config", QStringLiteral("[DATA] ") + prevod("show_config"), [this] { show_config_summary(); });
    add("test_connection", QStringLiteral("🧪 ") + prevod("test_connection"), [this] { test_database_connection(); });
    finish_row(row);
}

// The hint goes straight into the panel's layout and not into a row, so it can wrap over the full
// width.
void BackupTab::build_multiuser_hint(QGroupBox* panel, QVBoxLayout* inner) {
    auto* hint = new QLabel(QStringLiteral("[IDEA] ") + prevod("multi_user_hint"), panel);
    hint->setFont(QFont(QStringLiteral("Arial"), 9));
    hint->setStyleSheet(QStringLiteral("color: gray;"));
    hint->setWordWrap(true);
    inner->addWidget(hint);
}

// The dialog lives on the stack and owns its widgets once they are in its layouts, so all of them
// go when this method ends. Exceptions, also those thrown while building, end in an error box.
void BackupTab::setup_share_folder() {
    try {
        QDialog dialog(parent_);
        dialog.setObjectName(QStringLiteral("share_folder_setup"));
        dialog.setWindowTitle(prevod("share_folder_setup", "🌐 Share Folder Setup"));
        dialog.resize(600, 400);
        dialog.setModal(true);
        auto* layout = new QVBoxLayout(&dialog);
        auto* heading = new QLabel(prevod("share_folder_setup_for_multiuser", "Share Folder Setup for Multi-User Access"));
        QFont heading_font(QStringLiteral("Arial"), 14);
        heading_font.setBold(true);
        heading->setFont(heading_font);
        layout->addWidget(heading);
        auto* instructions = new QPlainTextEdit(to_qstring(multiuser::sharing_instructions()));
        instructions->setObjectName(QStringLiteral("instructions"));
        instructions->setReadOnly(true);
        instructions->setWordWrapMode(QTextOption::WordWrap);
        layout->addWidget(instructions);

        auto* path_row = new QHBoxLayout;
        path_row->addWidget(new QLabel(prevod("network_database_path", "Network Database Path:")));
        auto* entry = new QLineEdit(to_qstring(std::string(multiuser::PRESET_NETWORK_PATH)));
        entry->setObjectName(QStringLiteral("network_path"));
        vlx::ui::takes_up_to(entry, vlx::ui::longest::text(50));
        path_row->addWidget(entry, 1);
        layout->addLayout(path_row);

        auto* buttons = new QHBoxLayout;
        auto* apply = new QPushButton(prevod("apply_network_path"));
        apply->setObjectName(QStringLiteral("apply_network_path"));
        auto* cancel = new QPushButton(prevod("otkazi"));
        cancel->setObjectName(QStringLiteral("otkazi"));
        buttons->addWidget(apply);
        buttons->addWidget(cancel);
        buttons->addStretch(1);
        layout->addLayout(buttons);
        // The slot refers to the local `dialog`, so the runner must not return while the dialog
        // can still be clicked. Apply does not close the dialog by itself: apply_network_path
        // accepts it on success, so after a mistake the user can correct the path.
        connect(apply, &QPushButton::clicked, &dialog, [this, entry, &dialog] { apply_network_path(entry->text(), &dialog); });
        connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        dialog_runner_(dialog);
    } catch (const std::exception& e) {
        dialogs_->error(prevod("greska", "Error"), prevod("setup_nije_uspeo", "Setup failed") + QStringLiteral(": ") +
                                                      to_qstring(e.what()));
    }
}

// True only when the path was applied. The field and the message show applied.path, the form the
// logic settled on, and not the text as typed.
bool BackupTab::apply_network_path(const QString& path, QDialog* dialog) {
    const multiuser::Applied applied = multiuser::apply_network_path(path);
    if (applied.path.isEmpty()) return false;  // nothing typed: the dialog stays open
    if (!applied.ok) {
        dialogs_->error(prevod("greska"), prevod("setup_nije_uspeo", "Setup failed") + QStringLiteral(": ") +
                                              to_qstring(applied.failure.text()));
        return false;
    }
    // The field exists only once the page is built, and `dialog` below may be null as well, so the
    // method also works without either.
    if (db_path_var_) db_path_var_->setText(applied.path);
    dialogs_->info(prevod("uspeh"),
                   QStringLiteral("[OK] ") + prevod("share_folder_podesen") + QStringLiteral(":\n") + applied.path);
    if (dialog) dialog->accept();
    return true;
}

// The summary is read before any window is made, so a failure shows just the error box.
void BackupTab::show_config_summary() {
    const multiuser::Summary summary = multiuser::config_summary();
    if (!summary.ok) {
        dialogs_->error(prevod("greska", "Error"), prevod("prikaz_konfiguracije_nije_uspeo", "Failed to show config") +
                                                      QStringLiteral(": ") + to_qstring(summary.failure.text()));
        return;
    }
    QDialog dialog(parent_);
    dialog.setObjectName(QStringLiteral("configuration_summary"));
    dialog.setWindowTitle(prevod("configuration_summary", "[DATA] Configuration Summary"));
    dialog.resize(500, 400);
    dialog.setModal(true);
    auto* layout = new QVBoxLayout(&dialog);
    auto* heading = new QLabel(prevod("current_configuration"));
    QFont heading_font(QStringLiteral("Arial"), 14);
    heading_font.setBold(true);
    heading->setFont(heading_font);
    layout->addWidget(heading);
    auto* grid = new QGridLayout;
    QFont bold(QStringLiteral("Arial"), 10);
    bold.setBold(true);
    int line = 0;
    // Each row is a label and a value, placed in the order of the summary. For "Max Users" with
    // "10" the label is translated and the number stays; a value of "True" is translated too.
    for (const auto& [label, value] : summary.rows) {
        auto* name = new QLabel(summary_text(label) + QStringLiteral(":"));
        name->setFont(bold);
        auto* shown = new QLabel(summary_text(value));
        // The name is the label before translation, so the value can be found whatever language
        // the window uses.
        shown->setObjectName(to_qstring(label));
        grid->addWidget(name, line, 0);
        grid->addWidget(shown, line, 1, Qt::AlignRight);
        ++line;
    }
    layout->addLayout(grid);
    auto* close = new QPushButton(prevod("close"));
    close->setObjectName(QStringLiteral("close"));
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(close);
    dialog_runner_(dialog);
}

// Each outcome has its own box: a database not yet migrated is a warning, a good connection is
// information, and the other two are errors. There is no default, so a new outcome shows nothing
// until it gets a case here.
void BackupTab::test_database_connection() {
    const multiuser::ConnectionTest test = multiuser::test_database_connection();
    const QString title = prevod("test_konekcije");
    switch (test.ishod) {
        case multiuser::ConnectionTest::Ishod::not_migrated:
            dialogs_->warning(prevod("upozorenje"), prevod("db_nije_migriran") + QStringLiteral("\n") +
                                                        prevod("pokrenite_migraciju"));
            break;
        case multiuser::ConnectionTest::Ishod::connected:
            dialogs_->info(title, QStringLiteral("[OK] ") + prevod("connection_successful") + QStringLiteral("\n\n[DATA] ") +
                                          prevod("tables_found") + QStringLiteral(": ") +
                                          QString::number(test.table_count) + QStringLiteral("\n🗄️ ") +
                                          prevod("database_label") + QStringLiteral(": ") +
                                          (db_path_var_ ? db_path_var_->text() : QString()));
            break;
        case multiuser::ConnectionTest::Ishod::no_connection:
            // No exception text is at hand in this case, so the user is pointed to the path and
            // the permissions; the case below shows the error it was given.
            dialogs_->error(title, QStringLiteral("[ERROR] ") + prevod("connection_failed") + QStringLiteral("\n\n") +
                                           prevod("check_path_and_permissions"));
            break;
        case multiuser::ConnectionTest::Ishod::failed:
            dialogs_->error(title, QStringLiteral("[ERROR] ") + prevod("connection_test_failed") + QStringLiteral(": ") +
                                           to_qstring(test.error));
            break;
    }
}

}  // namespace vlx::system
