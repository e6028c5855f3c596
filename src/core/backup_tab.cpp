// The backup page's widgets and the wiring from its buttons to the logic.
#include "core/backup_tab.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTime>
#include <QVBoxLayout>

#include "i18n/jezici.h"
#include "ui/dialogs.h"
#include "ui/notebook.h"
#include "ui/responsive_utils.h"

namespace vlx::core {
namespace {

using vlx::i18n::prevod;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Forwards to whichever timer the page holds, so a test can swap the real
// timer for a fake one after the automatic backup was built.
class TimerProxy : public OneShotTimer {
public:
    explicit TimerProxy(std::unique_ptr<OneShotTimer>& target) : target_(target) {}
    void arm(int ms, std::function<void()> callback) override { target_->arm(ms, std::move(callback)); }
    void cancel() override { target_->cancel(); }
    bool pending() const override { return target_->pending(); }

private:
    // A reference to the owning pointer, not to the timer itself: when set_timer puts another
    // timer into that pointer, the next arm, cancel or pending call reaches the new one. The
    // pointer must therefore outlive the proxy and must not be null when a call comes in.
    std::unique_ptr<OneShotTimer>& target_;
};

// Adds a titled box to the page and gives it a vertical layout. add_label and add_row append
// through panel->layout() without a check, so the panels they get need a layout, as the ones made
// here have.
QGroupBox* add_panel(QVBoxLayout* layout, const QString& title) {
    auto* panel = new QGroupBox(title);
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(panel);
    return panel;
}

QLabel* add_label(QWidget* panel, const QString& text, int size, bool bold = false, const char* color = nullptr) {
    auto* label = new QLabel(text, panel);
    QFont font(QStringLiteral("Arial"), size);
    font.setBold(bold);
    label->setFont(font);
    label->setWordWrap(true);
    // Without a color the label keeps whatever the application style gives it.
    if (color) label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(color)));
    panel->layout()->addWidget(label);
    return label;
}

QWidget* add_row(QWidget* panel) {
    auto* row = new QWidget(panel);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    panel->layout()->addWidget(row);
    return row;
}

// The cast is unchecked, so the row must come from add_row, which sets a QHBoxLayout. The stretch
// takes the spare width and keeps the widgets at the left; call this last, since a widget added
// later would land beyond the stretch.
void finish_row(QWidget* row) { static_cast<QHBoxLayout*>(row->layout())->addStretch(1); }

}  // namespace

// Sets up working defaults, real dialogs and a runner that executes a dialog modally, which the
// setters can replace later. The automatic backup is built here and not in create_tab, so the
// methods that forward to auto_backup_ can use it without a null check even before the page has
// widgets.
BackupTab::BackupTab(QWidget* parent, std::function<void()> refresh_callback)
    : QObject(parent), parent_(parent), refresh_callback_(std::move(refresh_callback)) {
    own_dialogs_ = std::make_unique<vlx::ui::WidgetDialogs>(parent);
    dialogs_ = own_dialogs_.get();
    dialog_runner_ = [](QDialog& dialog) { return dialog.exec(); };
    ensure_auto_backup();
}

BackupTab::~BackupTab() = default;

// Builds the automatic backup once; a second call returns at once. The order matters: the proxy
// binds to auto_backup_timer_, and AutoBackup receives the proxy. The hooks capture the page and
// look up dialogs_ when they run, so a later set_dialogs also applies to them.
void BackupTab::ensure_auto_backup() {
    if (auto_backup_) return;
    auto_backup_timer_ = std::make_unique<QtOneShotTimer>();
    AutoBackup::Hooks hooks;
    // A scheduled backup takes the same path as the button, including the busy check and the
    // result dialog.
    hooks.run_backup = [this] { kreiraj_backup(); };
    hooks.status = [this](const std::string& line) { dodaj_status(qs(line)); };
    hooks.show_interval_error = [this](const std::string& text) { dialogs_->error(prevod("greska"), qs(text)); };
    proxy_ = std::make_unique<TimerProxy>(auto_backup_timer_);
    auto_backup_ = std::make_unique<AutoBackup>(*proxy_, std::move(hooks), *clock_);
}

// Null brings back the page's own dialogs. An object passed in is not owned here and must live as
// long as the page may use it.
void BackupTab::set_dialogs(vlx::ui::Dialogs* dialogs) { dialogs_ = dialogs ? dialogs : own_dialogs_.get(); }
void BackupTab::set_timer(std::unique_ptr<OneShotTimer> timer) {
    // A shot still armed on the old timer is dropped, not carried over to the new one, so the
    // automatic backup has to arm again through the proxy. The new timer must not be null, because
    // the proxy calls it unchecked.
    if (auto_backup_timer_) auto_backup_timer_->cancel();
    auto_backup_timer_ = std::move(timer);
}
void BackupTab::set_clock(const Clock* clock) { clock_ = clock ? clock : &system_clock(); }
void BackupTab::set_file_ops(FileOps* fs) { fs_ = fs ? fs : &real_file_ops(); }
void BackupTab::set_dialog_runner(std::function<int(QDialog&)> runner) { dialog_runner_ = std::move(runner); }

// Built afresh for each operation, so a clock or file layer set through set_clock or set_file_ops
// counts from the next operation on. Progress lines come back through the status callback into the
// page's status box.
backup::Context BackupTab::context() {
    backup::Context ctx;
    ctx.status = [this](const std::string& line) { dodaj_status(qs(line)); };
    ctx.clock = clock_;
    ctx.fs = fs_;
    return ctx;
}

// Keeps operations from nesting. Say kreiraj_backup is still showing its result dialog when the
// timer hook calls it again: busy_ is true, the second call writes a warning line naming the
// skipped operation and returns without starting. Only a caller that got true may call
// end_operation; otherwise it would release the flag of the operation under way. The flag is a
// plain member, so this guards against re-entry on one thread, not against several threads.
bool BackupTab::begin_operation(const char* what) {
    if (busy_) {
        dodaj_status(QStringLiteral("[WARNING] Druga operacija je u toku, preskočeno: %1").arg(QLatin1String(what)));
        return false;
    }
    busy_ = true;
    return true;
}

void BackupTab::end_operation() { busy_ = false; }

void BackupTab::add_button(QWidget* row, const char* key, std::function<void()> action, bool danger) {
    auto* button = new QPushButton(prevod(key), row);
    // The translation key doubles as the object name, so changing a key also changes the name
    // under which the button can be found.
    button->setObjectName(QString::fromLatin1(key));
    if (danger) button->setProperty("buttonStyle", QStringLiteral("Danger.TButton"));
    // With the page as context object, Qt drops the connection when the page is destroyed, so the
    // action cannot run on a dead page.
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    row->layout()->addWidget(button);
}

// Builds the page from top to bottom, each section as a panel holding rows closed by finish_row.
// The widgets that other methods use, such as status_text_ and auto_backup_var_, are set along the
// way; those methods test them for null because they can be called before this one.
void BackupTab::create_tab(vlx::ui::Notebook* notebook) {
    frame_ = new QWidget;
    frame_->setObjectName(QStringLiteral("backup_tab"));
    notebook->addTab(frame_, prevod("backup"));
    auto* page = new vlx::ui::ScrollPage(frame_);
    page->header->hide();
    auto* layout = new QVBoxLayout(page->body);
    layout->setContentsMargins(10, 0, 10, 10);

    auto* title = new QLabel(prevod("backup_restore_sistema"), page->body);
    QFont title_font(QStringLiteral("Arial"), 16);
    title_font.setBold(true);
    title->setFont(title_font);
    title->setContentsMargins(0, 20, 0, 20);
    layout->addWidget(title);

    auto* backups = add_panel(layout, prevod("backup_podataka"));
    add_label(backups, prevod("kreirajte_backup_svih_podataka"), 10);
    QWidget* row = add_row(backups);
    add_button(row, "kreiraj_backup", [this] { kreiraj_backup(); });
    add_button(row, "backup_u_folder", [this] { backup_u_folder(); });
    add_button(row, "prikazi_backup_info", [this] { prikazi_backup_info(); });
    finish_row(row);

    auto* restore = add_panel(layout, prevod("restore_podataka"));
    add_label(restore, prevod("upozorenje_restore_prepisace_podatke"), 10, true, "red");
    row = add_row(restore);
    add_button(row, "restore_iz_backup", [this] { restore_iz_backup(); });
    add_button(row, "restore_iz_fajla", [this] { restore_iz_fajla(); });
    finish_row(row);

    auto* danger = add_panel(layout, prevod("opasne_operacije"));
    add_label(danger, prevod("ove_operacije_su_nepovratne"), 12, true, "red");
    row = add_row(danger);
    add_button(row, "obrisi_sve_podatke", [this] { obrisi_sve_podatke(); }, true);
    add_button(row, "resetuj_aplikaciju", [this] { resetuj_aplikaciju(); }, true);
    finish_row(row);

    auto* automatic = add_panel(layout, prevod("automatski_backup"));
    add_label(automatic, prevod("podesavanja_automatskog_backup"), 10);
    row = add_row(automatic);
    auto_backup_var_ = new QCheckBox(prevod("omoguci_automatski_backup"), row);
    auto_backup_var_->setObjectName(QStringLiteral("omoguci_automatski_backup"));
    // Uses clicked, which only a user action or click() emits. toggle_auto_backup and
    // inicijalizuj_auto_backup both call setChecked; with toggled instead, those calls would run
    // the handler again.
    connect(auto_backup_var_, &QCheckBox::clicked, this, [this] { toggle_auto_backup(); });
    row->layout()->addWidget(auto_backup_var_);
    static_cast<QHBoxLayout*>(row->layout())->addSpacing(20);
    row->layout()->addWidget(new QLabel(prevod("interval_minuti") + QStringLiteral(":"), row));
    // The 60 shows only until inicijalizuj_auto_backup, at the end of this method, replaces it
    // with the interval from the settings.
    auto_backup_interval_var_ = new QLineEdit(QStringLiteral("60"), row);
    auto_backup_interval_var_->setObjectName(QStringLiteral("interval_minuti"));
    auto_backup_interval_var_->setMaximumWidth(auto_backup_interval_var_->fontMetrics().horizontalAdvance('0') * 12);
    row->layout()->addWidget(auto_backup_interval_var_);
    finish_row(row);
    row = add_row(automatic);
    add_button(row, "kreiraj_backup_sada", [this] { kreiraj_backup(); });
    add_button(row, "pauziraj_auto_backup", [this] { pauziraj_auto_backup(); });
    add_button(row, "nastavi_auto_backup", [this] { nastavi_auto_backup(); });
    finish_row(row);

    auto* status = add_panel(layout, prevod("status_backup"));
    status_text_ = new QPlainTextEdit(status);
    status_text_->setObjectName(QStringLiteral("status_text"));
    status_text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    status_text_->setWordWrapMode(QTextOption::WordWrap);
    // Room for fifteen lines plus 10 pixels: with a line spacing of 16 the minimum is 16 * 15 + 10
    // = 250 pixels.
    status_text_->setMinimumHeight(status_text_->fontMetrics().lineSpacing() * 15 + 10);
    status->layout()->addWidget(status_text_);
    row = add_row(status);
    add_button(row, "osvezi_status", [this] { refresh_backup(); });
    add_button(row, "ocisti_status", [this] { ocisti_status(); });
    finish_row(row);
    // The other panels keep a stretch of 0, so spare height goes to the status panel.
    layout->setStretchFactor(status, 1);

    create_multiuser_section(page->body);

    // These two calls must stay at the end: the first reports through dodaj_status, which drops
    // lines while status_text_ is null, and the second fills the check box and the interval field.
    refresh_backup();
    inicijalizuj_auto_backup();
}

// Lines that arrive before create_tab has made the box are dropped without notice. Each other line
// gets the local time in front, as in "[14:05:09] text", and the view then scrolls to the bottom
// so the newest line is visible.
void BackupTab::dodaj_status(const QString& poruka) {
    if (!status_text_) return;
    status_text_->appendPlainText(QStringLiteral("[") + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) +
                                  QStringLiteral("] ") + poruka);
    status_text_->verticalScrollBar()->setValue(status_text_->verticalScrollBar()->maximum());
    // Redraw now, without running the event loop: a timer shot handled here
    // would start a backup inside the one that is writing this line.
    status_text_->viewport()->repaint();
}

void BackupTab::ocisti_status() {
    if (!status_text_) return;
    status_text_->clear();
    dodaj_status(QStringLiteral("🗑️ Status očišćen"));
}

// Serves the two backup buttons and the timer hook. busy_ stays set until the result dialog has
// closed, so no second backup starts while the user is still reading the outcome.
void BackupTab::kreiraj_backup() {
    if (!begin_operation("backup")) return;
    const backup::LocalBackup result = backup::kreiraj_backup(context());
    if (result.ok) {
        dialogs_->info(prevod("uspeh"), prevod("backup_uspesno_kreiran") + QStringLiteral("!\n") +
                                            QString::number(result.broj_fajlova) + QStringLiteral(" ") +
                                            prevod("fajlova") + QStringLiteral("\n") + prevod("velicina") +
                                            QStringLiteral(": ") + qs(result.velicina));
    } else {
        dialogs_->error(prevod("greska"),
                        prevod("greska_pri_kreiranju_backup_a") + QStringLiteral(":\n") + qs(result.failure.text()));
    }
    end_operation();
}

void BackupTab::backup_baze_podataka(const QString& backup_dir) { backup::backup_baze_podataka(backup_dir, context()); }

QString BackupTab::izracunaj_velicinu_backup(const QString& backup_dir) const {
    return qs(backup::izracunaj_velicinu_backup(backup_dir));
}

void BackupTab::backup_u_folder() {
    const QString folder = dialogs_->choose_folder(QStringLiteral("Izaberite folder za backup"));
    // An empty name means no folder was chosen. The question comes before begin_operation, so this
    // return has no flag to release, and another operation can run while the user chooses; that is
    // why the busy check follows the choice.
    if (folder.isEmpty()) return;
    if (!begin_operation("backup")) return;
    const backup::FolderBackup result = backup::backup_u_folder(folder, context());
    if (result.ok) {
        dialogs_->info(prevod("uspeh"), prevod("backup_zip_kreiran") + QStringLiteral("!\n") + prevod("lokacija") +
                                            QStringLiteral(": ") + result.zip_path);
    } else {
        dialogs_->error(prevod("greska"),
                        prevod("greska_pri_backup_u") + QStringLiteral(":\n") + qs(result.failure.text()));
    }
    end_operation();
}

void BackupTab::prikazi_backup_info() {
    const backup::InfoText info = backup::backup_info_text();
    // Tested before ok because a missing backup directory is reported as plain information, not as
    // an error. Only the last branch also writes to the status box.
    if (info.no_backup_dir) {
        dialogs_->info(prevod("info"), prevod("backup_direktorijum_ne_postoji"));
    } else if (info.ok) {
        dialogs_->info(prevod("backup_info"), qs(info.text));
    } else {
        dodaj_status(QStringLiteral("[ERROR] Greška pri prikazivanju backup info: ") + qs(info.failure.text()));
        dialogs_->error(prevod("greska"), prevod("greska_pri_prikazivanju_backup_info") + QStringLiteral(":\n") +
                                              qs(info.failure.text()));
    }
}

void BackupTab::refresh_backup() { backup::refresh_backup(context()); }

void BackupTab::ucitaj_auto_backup_podesavanja() { auto_backup_->ucitaj_auto_backup_podesavanja(); }
void BackupTab::sacuvaj_auto_backup_podesavanja() { auto_backup_->sacuvaj_auto_backup_podesavanja(); }

void BackupTab::toggle_auto_backup() {
    const bool on = auto_backup_var_ && auto_backup_var_->isChecked();
    const QString text = auto_backup_interval_var_ ? auto_backup_interval_var_->text() : QString();
    // The interval goes over as typed, even when empty, and is not checked here. The return value,
    // not the user's click, decides what the box shows: if the user ticks it and false comes back,
    // the tick is removed again.
    const bool shown = auto_backup_->toggle_auto_backup(on, text.toStdString());
    if (auto_backup_var_) auto_backup_var_->setChecked(shown);
}

void BackupTab::pokreni_auto_backup() { auto_backup_->pokreni_auto_backup(); }
void BackupTab::zaustavi_auto_backup() { auto_backup_->zaustavi_auto_backup(); }
void BackupTab::pauziraj_auto_backup() { auto_backup_->pauziraj_auto_backup(); }
void BackupTab::nastavi_auto_backup() { auto_backup_->nastavi_auto_backup(); }

// Copies the settings held by auto_backup_ into the widgets, then lets it do its own start-up. A
// missing widget is skipped, but the start-up call is made either way.
void BackupTab::inicijalizuj_auto_backup() {
    if (auto_backup_var_) auto_backup_var_->setChecked(auto_backup_->settings().enabled);
    if (auto_backup_interval_var_) auto_backup_interval_var_->setText(QString::number(auto_backup_->settings().interval));
    auto_backup_->inicijalizuj_auto_backup();
}

// The restore, deletion and shared-folder operations follow in the next step.
void BackupTab::restore_iz_backup() {}
void BackupTab::restore_iz_fajla() {}
void BackupTab::restore_baze_podataka(const QString&) {}
void BackupTab::restore_baze_podataka_iz_zip(const QString&) {}
bool BackupTab::obrisi_sve_podatke() { return false; }
void BackupTab::obrisi_podatke_iz_baze() {}
void BackupTab::kreiraj_prazne_tabele_u_bazi() {}
void BackupTab::resetuj_aplikaciju() {}
void BackupTab::create_multiuser_section(QWidget*) {}
void BackupTab::setup_share_folder() {}
bool BackupTab::apply_network_path(const QString&, QDialog*) { return false; }
void BackupTab::show_config_summary() {}
void BackupTab::test_database_connection() {}
bool BackupTab::obrisi_sve_podatke_bez_provere() { return false; }
bool BackupTab::restore_posle_provere(const QString&, const QString&, bool) { return false; }

}  // namespace vlx::core
