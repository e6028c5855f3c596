// From the click to the progress dialog, through the real window over the
// small factory's folder (factory_data.h): for each long operation, the time
// from the click to its dialog being up, its whole time until the window is
// ready again, and the longest stretch of it without a step of its progress.
// Each runs once, in the order a user might meet them: the accounting page's
// first opening, then the first journal PDF since the start (the writer's
// fonts are set up in it), the journal and price-list workbooks, the local
// backup and the backup to ZIP, and the restores from both.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QProgressDialog>
#include <QTemporaryDir>

#include "accounting/accounting_tab.h"
#include "accounting/ui/import_export_view.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "factory_data.h"
#include "masterdata/cenovnik_tab.h"
#include "system/backup_tab.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/notebook.h"
#include "ui/progress_dialog.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Every question answered yes, every file chosen in the output folder; what
// the operation ends with is kept, so a refusal shows in the table.
class Answers : public vlx::ui::Dialogs {
public:
    explicit Answers(QString out) : out_(std::move(out)) {}
    void info(const QString&, const QString& text) override { last = text; }
    void warning(const QString&, const QString& text) override { last = "warning: " + text; }
    void error(const QString&, const QString& text) override { last = "error: " + text; }
    bool ask_yes_no(const QString&, const QString&) override { return true; }
    std::optional<QString> ask_text(const QString&, const QString&, bool) override { return std::nullopt; }
    QString choose_folder(const QString&, const QString&) override { return out_; }
    QString choose_open_file(const QString&, const QString&) override { return open; }
    QString choose_save_file(const QString&, const QString&, const QString&) override {
        return QDir(out_).filePath(QStringLiteral("export_%1").arg(++saves));
    }

    QString last;
    QString open;  // the archive a restore reads
    int saves = 0;

private:
    QString out_;
};

// When a progress dialog is first shown.
class ShowWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<QProgressDialog*>(watched) && !shown)
            shown = clock_type::now();
        return false;
    }
    std::optional<clock_type::time_point> shown;
};

struct Timed {
    std::string what;
    double to_dialog_ms = -1;  // never shown when negative
    double total_ms = 0;
    double longest_silence_ms = 0;
    std::string ended;
};

double ms(clock_type::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

Timed time_click(const char* what, ShowWatch& watch, Answers& answers, const std::function<void()>& click) {
    std::vector<clock_type::time_point> steps;
    std::vector<int> values;
    vlx::ui::WorkProgress::set_observer([&](QProgressDialog& d) { steps.push_back(clock_type::now()); values.push_back(d.value()); });
    watch.shown.reset();
    answers.last.clear();
    std::cout.setstate(std::ios::failbit);  // the pages' console lines
    const auto began = clock_type::now();
    click();
    const auto ended = clock_type::now();
    std::cout.clear();
    vlx::ui::WorkProgress::set_observer({});
    Timed t;
    t.what = what;
    if (watch.shown) t.to_dialog_ms = ms(*watch.shown - began);
    t.total_ms = ms(ended - began);
    auto last = began;
    clock_type::duration longest{};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto at = steps[i];
        if (getenv("DEBUG_GAPS") && at - last > std::chrono::milliseconds(300))
            std::fprintf(stderr, "%s: gap %.0f ms before value %d (prev %d)\n", what, ms(at - last), values[i], i ? values[i-1] : -1);
        longest = std::max(longest, at - last);
        last = at;
    }
    t.longest_silence_ms = ms(std::max(longest, ended - last));
    t.ended = answers.last.left(60).replace('\n', ' ').toStdString();
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vlx::ui::Application app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
    std::cerr << "writing the factory folder...\n";
    if (!vlx::bench::write_factory_folder()) return 1;
    const QString out = QDir(dir.path()).filePath(QStringLiteral("out"));
    QDir().mkpath(out);

    std::vector<Timed> rows;
    vlx::app::StartupOptions options;
    options.run_event_loop = false;
    options.on_ready = [&](vlx::app::MainWindow& window) {
        std::cout.clear();
        Answers answers(out);
        ShowWatch watch;
        app.installEventFilter(&watch);
        auto* accounting = dynamic_cast<vlx::accounting::AccountingTab*>(window.page("accounting_tab"));
        auto* cenovnik = dynamic_cast<vlx::masterdata::CenovnikTab*>(window.page("cenovnik_tab"));
        auto* backup = dynamic_cast<vlx::system::BackupTab*>(window.page("backup_tab"));
        if (!accounting || !cenovnik || !backup) return;
        accounting->set_dialogs(&answers);
        cenovnik->set_dialogs(&answers);
        backup->set_dialogs(&answers);

        rows.push_back(time_click("accounting page, first opening", watch, answers,
                                  [&] { window.notebook->setCurrentWidget(accounting->page()); }));
        auto* io = accounting->import_export();
        if (!io) return;
        rows.push_back(time_click("journal PDF, first since the start", watch, answers, [&] { io->export_knjizenja_pdf(); }));
        rows.push_back(time_click("journal workbook", watch, answers, [&] { io->export_knjizenja_excel(); }));
        window.notebook->setCurrentWidget(cenovnik->page());
        rows.push_back(time_click("price-list workbook", watch, answers, [&] { cenovnik->sacuvaj_cenovnik_excel(); }));
        window.notebook->setCurrentWidget(backup->page());
        rows.push_back(time_click("local backup", watch, answers, [&] { backup->kreiraj_backup(); }));
        rows.push_back(time_click("backup to ZIP", watch, answers, [&] { backup->backup_u_folder(); }));
        const QStringList zips = QDir(out).entryList({QStringLiteral("*.zip")}, QDir::Files);
        answers.open = zips.isEmpty() ? QString() : QDir(out).filePath(zips.first());
        rows.push_back(time_click("restore from the local backup", watch, answers, [&] { backup->restore_iz_backup(); }));
        rows.push_back(time_click("restore from the ZIP", watch, answers, [&] { backup->restore_iz_fajla(); }));
        app.removeEventFilter(&watch);
    };
    std::cout.setstate(std::ios::failbit);  // the program's own start-up lines
    const int code = vlx::app::run_velmora(app, options);
    std::cout.clear();
    std::printf("\n%-38s %12s %10s %22s  %s\n", "operation", "to dialog", "whole", "longest without a step",
                "what it said");
    for (const Timed& t : rows) {
        char shown[32];
        if (t.to_dialog_ms < 0)
            std::snprintf(shown, sizeof shown, "%s", "never");
        else
            std::snprintf(shown, sizeof shown, "%.0f ms", t.to_dialog_ms);
        std::printf("%-38s %12s %7.0f ms %19.0f ms  %s\n", t.what.c_str(), shown, t.total_ms, t.longest_silence_ms,
                    t.ended.c_str());
    }
    return code;
}
