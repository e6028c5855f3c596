// The settings sub-tab: the settings record, the lock and password buttons,
// cost centres, subjects, classes, sub-classes and the period settings.
#pragma once

#include <QWidget>

#include "accounting/settings_rules.h"

// Forward declarations are enough, since the header only names pointers to these classes; the
// source file includes the full headers.
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QTableWidget;

namespace vlx::accounting {

class AccountingTab;

// A Qt widget that shows and edits accounting data held by the tab. The add, remove and update
// methods read its fields, commit an operation and report the outcome in a dialog; the refresh
// methods only copy data into widgets and store nothing.
class SettingsView : public QWidget {
public:
    // The tab must outlive the view, which keeps a reference to it and uses it in nearly every
    // action.
    SettingsView(AccountingTab& tab, QWidget* parent);

    void sacuvaj_podesavanja();
    void add_class();
    void remove_class();
    void refresh_class_list();
    void add_subclass();
    void remove_subclass();
    void refresh_subclass_list();
    void refresh_settings_class_dropdown();
    // Has to be called by hand after the default class is changed in code, because the box reports
    // only choices made by the user.
    void on_settings_klasa_change();
    void add_cost_center();
    void remove_cost_center();
    void refresh_cost_centers_list();
    void add_subject();
    void remove_subject();
    void refresh_subjects_list();
    void update_current_period();
    void toggle_auto_period();

    // These accessors hand out the live widgets, not copies. The view's Qt parents keep ownership,
    // so callers must not delete them.
    QLineEdit* company_name() const { return naziv_firme_; }
    QLineEdit* business_period() const { return period_poslovanja_; }
    QComboBox* currency() const { return valuta_; }
    QLineEdit* exchange_rate() const { return kurs_; }
    QComboBox* chart_standard() const { return kontni_okvir_; }
    QComboBox* default_class() const { return default_klasa_; }
    QComboBox* default_subclass() const { return default_podklasa_; }
    QLineEdit* cost_center_entry() const { return cost_center_entry_; }
    QListWidget* cost_centers() const { return cost_centers_; }
    QLineEdit* subject_entry() const { return subject_entry_; }
    QListWidget* subjects() const { return subjects_; }
    QLineEdit* class_entry() const { return class_entry_; }
    QListWidget* classes() const { return classes_; }
    QLineEdit* subclass_entry() const { return subclass_entry_; }
    QComboBox* subclass_class() const { return subclass_class_; }
    QTableWidget* subclasses() const { return subclasses_; }
    QLineEdit* period_entry() const { return period_entry_; }
    QCheckBox* auto_period() const { return auto_period_; }

private:
    // The journal form's cost-centre and subject lists follow every change.
    void refill_journal_lists();
    // An operation's refusal, in an error box.
    void show_error(const core::Failure& failure);
    QWidget* build_basic(QWidget* parent);
    // Must run before place_basic_fields, which reads the pointers set here.
    void build_basic_fields(QGroupBox* box);
    void place_basic_fields(QGroupBox* box, QGridLayout* grid);
    void build_basic_buttons(QGroupBox* box, QGridLayout* grid);
    QWidget* build_cost_centers(QWidget* parent);
    QWidget* build_subjects(QWidget* parent);
    QWidget* build_classes(QWidget* parent);
    QWidget* build_subclasses(QWidget* parent);
    QWidget* build_periods(QWidget* parent);
    QWidget* build_analysis(QWidget* parent);
    FallbackClasses fallback_classes() const;
    // Meant for use after a stored class change; it stores nothing itself.
    void after_class_change();

    // The way to the shared data, the dialogs and the sibling views, some of which may not exist
    // yet.
    AccountingTab& tab_;
    // The pointers from here on are null until the constructor's builders set them. They do not
    // own their widgets, which Qt deletes along with their parents.
    QLineEdit* naziv_firme_ = nullptr;
    QLineEdit* period_poslovanja_ = nullptr;
    QComboBox* valuta_ = nullptr;
    QLineEdit* kurs_ = nullptr;
    QComboBox* kontni_okvir_ = nullptr;
    QComboBox* default_klasa_ = nullptr;
    QComboBox* default_podklasa_ = nullptr;
    QLineEdit* cost_center_entry_ = nullptr;
    QListWidget* cost_centers_ = nullptr;
    QLineEdit* subject_entry_ = nullptr;
    QListWidget* subjects_ = nullptr;
    QLineEdit* class_entry_ = nullptr;
    QListWidget* classes_ = nullptr;
    QLineEdit* subclass_entry_ = nullptr;
    QComboBox* subclass_class_ = nullptr;
    QTableWidget* subclasses_ = nullptr;
    QLineEdit* period_entry_ = nullptr;
    QCheckBox* auto_period_ = nullptr;
};

}  // namespace vlx::accounting
