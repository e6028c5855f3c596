// The backup page: backups, restore, deleting and resetting data, automatic
// backup and the shared-folder database, all reporting through one status
// log. The page only wires widgets to the logic in backup.h, auto_backup.h,
// restore.h, reset_data.h and multiuser.h.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QObject>
#include <QString>

#include "system/auto_backup.h"
#include "system/backup.h"
#include "system/restore.h"
#include "ui/page.h"

class QCheckBox;
class QDialog;
class QFont;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace vlx::ui {
class Dialogs;
class Notebook;
}  // namespace vlx::ui

namespace vlx::system {

class BackupTab : public QObject, public vlx::ui::Page {
    Q_OBJECT
public:
    // `refresh_callback` runs after a restore, a reset or a deletion of all
    // data has replaced the stored data (the main window's data_replaced).
    BackupTab(QWidget* parent, std::function<void()> refresh_callback);
    ~BackupTab() override;

    // Seams for tests, set before create_tab: the dialogs (not owned), the
    // automatic-backup timer, the clock and the file operations (not owned),
    // and how a modal window of the page is run.
    void set_dialogs(vlx::ui::Dialogs* dialogs);
    void set_timer(std::unique_ptr<OneShotTimer> timer);
    void set_clock(const Clock* clock);
    void set_file_ops(FileOps* fs);
    void set_dialog_runner(std::function<int(QDialog&)> runner);
    // How long a restore waits for another workstation's write lock.
    void set_restore_lock_limit(std::chrono::milliseconds limit);
    // The main window's refresh that tells its progress: a restore reads
    // every set again inside its own progress dialog. Without one, the
    // refresh callback runs there.
    void set_reporting_refresh(std::function<void(const core::Progress&)> refresh);

    QString title() const override;
    void create_tab(vlx::ui::Notebook* notebook) override;
    QWidget* page() const override { return frame_; }
    std::vector<vlx::ui::RefreshStep> refresh_steps() override {
        return {{"refresh_backup", [this] { refresh_backup(); }}};
    }

    // Status log.
    void dodaj_status(const QString& poruka);
    void ocisti_status();

    // Backups.
    void kreiraj_backup();
    void backup_baze_podataka(const QString& backup_dir);
    QString izracunaj_velicinu_backup(const QString& backup_dir) const;
    void backup_u_folder();
    void prikazi_backup_info();
    void refresh_backup();

    // Restore.
    void restore_iz_backup();
    void restore_iz_fajla();
    void restore_baze_podataka(const QString& backup_dir);
    void restore_baze_podataka_iz_zip(const QString& temp_dir);

    // Deleting and resetting.
    bool obrisi_sve_podatke();
    void obrisi_podatke_iz_baze();
    void kreiraj_prazne_tabele_u_bazi();
    void resetuj_aplikaciju();

    // Automatic backup.
    void ucitaj_auto_backup_podesavanja();
    void sacuvaj_auto_backup_podesavanja();
    void toggle_auto_backup();
    void pokreni_auto_backup();
    void zaustavi_auto_backup();
    void pauziraj_auto_backup();
    void nastavi_auto_backup();
    void inicijalizuj_auto_backup();

    // Shared-folder database.
    void create_multiuser_section(QWidget* parent);
    void setup_share_folder();
    // Records `path` (trimmed) as the shared database path; false when it was
    // refused or could not be written. `dialog` closes on success.
    bool apply_network_path(const QString& path, QDialog* dialog = nullptr);
    void show_config_summary();
    void test_database_connection();

    // For tests and the main window.
    QWidget* frame() const { return frame_; }
    QPlainTextEdit* status_text() const { return status_text_; }
    QCheckBox* auto_backup_check() const { return auto_backup_var_; }
    QLineEdit* auto_backup_interval_entry() const { return auto_backup_interval_var_; }
    QLineEdit* db_path_entry() const { return db_path_var_; }
    const AutoBackup& auto_backup() const { return *auto_backup_; }

private:
    // Runs one long operation unless another is still open (its message
    // box included), so a timer shot never starts a backup inside another.
    bool begin_operation(const char* what);
    void end_operation();
    backup::Context context();
    void ensure_auto_backup();
    // The steps of create_tab, top of the page to bottom.
    void build_title(QWidget* body, QVBoxLayout* layout);
    void build_backup_panel(QVBoxLayout* layout);
    void build_restore_panel(QVBoxLayout* layout);
    void build_danger_panel(QVBoxLayout* layout);
    void build_auto_backup_panel(QVBoxLayout* layout);
    void build_status_panel(QVBoxLayout* layout);
    // The steps of the multi-user section.
    void build_mode_row(QGroupBox* panel, const QFont& bold);
    void build_database_path_row(QGroupBox* panel, const QFont& bold);
    void build_connection_buttons(QGroupBox* panel);
    void build_multiuser_hint(QGroupBox* panel, QVBoxLayout* inner);
    void add_button(QWidget* row, const char* key, std::function<void()> action, bool danger = false);
    // Runs what a control of the page starts; when it wrote to the status
    // log, the page scrolls so the newest line is in view: a line that ends
    // an action (a cancel, a skip, the automatic backup switched) is read
    // where the user looks.
    void run_from_page(const std::function<void()>& action);
    void show_newest_status();
    enum class DeleteOutcome { declined, failed, done };
    // The deletion with its two questions, without the operation guard, so
    // the reset can run it inside its own.
    DeleteOutcome obrisi_sve_podatke_bez_provere();
    restore::Options restore_options() const;
    // The refresh after a restore, inside its dialog at `progress`.
    void refresh_after_restore(const core::Progress& progress);

    QWidget* parent_;
    std::function<void()> refresh_callback_;
    std::function<void(const core::Progress&)> reporting_refresh_;
    QWidget* frame_ = nullptr;
    QScrollArea* scroll_ = nullptr;  // what scrolls the page
    QPlainTextEdit* status_text_ = nullptr;
    QCheckBox* auto_backup_var_ = nullptr;
    QLineEdit* auto_backup_interval_var_ = nullptr;
    QLineEdit* db_path_var_ = nullptr;

    std::unique_ptr<vlx::ui::Dialogs> own_dialogs_;
    vlx::ui::Dialogs* dialogs_ = nullptr;
    std::unique_ptr<OneShotTimer> auto_backup_timer_;
    std::unique_ptr<OneShotTimer> proxy_;  // what the automatic backup holds
    std::unique_ptr<AutoBackup> auto_backup_;
    const Clock* clock_ = &system_clock();
    FileOps* fs_ = &real_file_ops();
    std::function<int(QDialog&)> dialog_runner_;
    bool busy_ = false;
    std::chrono::milliseconds restore_lock_limit_ = restore::LOCK_WAIT_LIMIT;
};

}  // namespace vlx::system
