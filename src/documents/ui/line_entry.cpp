/*
 * Builds the entry row and line table of a document page and keeps the composed lines as a JSON
 * array. That array is the source: add, clear and remove_selected change it and then redraw passes
 * it to the table model, so table row and array index stay equal. The product choices are rebuilt
 * separately, guarded by the keys and version they were last built from. build comes first, since
 * adding, removing and setting choices use its widgets.
 */
#include "documents/ui/line_entry.h"

#include <algorithm>

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "documents/document_lines.h"
#include "documents/documents_fields.h"
#include "i18n/jezici.h"
#include "masterdata/product_refs.h"
#include "ui/choices.h"
#include "ui/dialogs.h"
#include "ui/shown_windows.h"
#include "ui/status_line.h"

namespace vlx::documents {

// Creates the widgets and stores their pointers but connects no signals; the page does that
// through the accessors. The widgets have `group` as parent, so Qt deletes them with it.
void LineEntry::build(QWidget* group, QVBoxLayout* layout, const LineEntryOptions& options) {
    row_ = new QHBoxLayout();
    layout->addLayout(row_);
    proizvod_ = new QComboBox(group);
    proizvod_->setEditable(true);
    proizvod_->setMinimumContentsLength(options.product_width);
    sifra_ = new QLineEdit(group);
    kolicina_ = new QLineEdit(group);
    jedinica_ = new QLineEdit(group);
    cena_ = new QLineEdit(group);
    namespace longest = vlx::ui::longest;
    // Each field is given its longest expected content here, before any text is entered.
    vlx::ui::takes_up_to(proizvod_, longest::text(options.product_width));
    vlx::ui::takes_up_to(sifra_, longest::code());
    vlx::ui::takes_up_to(kolicina_, longest::number());
    vlx::ui::takes_up_to(jedinica_, longest::text(5));
    vlx::ui::takes_up_to(cena_, longest::number());
    dodaj_ = new QPushButton(i18n::prevod("dodaj_stavku"), group);
    row_->addWidget(new QLabel(i18n::prevod("proizvod") + ":", group));
    row_->addWidget(proizvod_, 3);
    row_->addWidget(new QLabel(i18n::prevod("sifra_proizvoda") + ":", group));
    row_->addWidget(sifra_, 1);
    row_->addWidget(new QLabel(i18n::prevod("kolicina") + ":", group));
    row_->addWidget(kolicina_, 1);
    row_->addWidget(new QLabel(i18n::prevod("jedinica") + ":", group));
    row_->addWidget(jedinica_, 1);
    row_->addWidget(new QLabel(i18n::prevod("cena") + ":", group));
    row_->addWidget(cena_, 1);
    row_->addWidget(dodaj_);

    QStringList headings{i18n::prevod("sifra_proizvoda"), i18n::prevod("proizvod"), i18n::prevod("kolicina"),
                         i18n::prevod("jedinica"), i18n::prevod("cena")};
    // The heading and the extra cell from line_cells depend on the same option, which keeps the
    // columns aligned.
    if (options.total_column) headings << i18n::prevod("total");
    view_ = new QTableView(group);
    // The flag is captured by value because the function lives as long as the model, while
    // `options` is only a reference for this call. The key field goes in with its explicit size,
    // as it is held as a view and not as a terminated string. The view is the model's parent and
    // so owns it.
    model_ = new JsonRowsModel(
            headings,
            [with_total = options.total_column](const Json& l) {
                QStringList cells;
                for (const auto& c : line_cells(l, with_total)) cells << QString::fromStdString(c);
                return cells;
            },
            QString::fromUtf8(fields::SIFRA_PROIZVODA.data(), static_cast<qsizetype>(fields::SIFRA_PROIZVODA.size())),
            view_);
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->verticalHeader()->hide();
    view_->setMaximumHeight(160);
    layout->addWidget(view_);
    auto* buttons = new QHBoxLayout();
    obrisi_ = new QPushButton(i18n::prevod("obrisi_stavku"), group);
    osvezi_ = new QPushButton(i18n::prevod("osvezi_stavke"), group);
    buttons->addWidget(obrisi_);
    buttons->addWidget(osvezi_);
    buttons->addStretch();
    layout->addLayout(buttons);
}

void LineEntry::add(Json line) {
    lines_.push_back(std::move(line));
    redraw();
    // The line is already stored, so emptying the inputs loses nothing.
    proizvod_->setCurrentText(QString());
    for (auto* e : {sifra_, kolicina_, jedinica_, cena_}) e->clear();
}

void LineEntry::clear() {
    lines_ = Json::array();
    redraw();
}

void LineEntry::redraw() {
    // The null check lets clear() be used before build has made the model.
    if (model_) model_->postavi(lines_);
}

void LineEntry::remove_selected(vlx::ui::Dialogs& dialogs) {
    const auto rows = view_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        dialogs.warning(i18n::prevod("upozorenje"), i18n::prevod("izaberite_stavku_za_brisanje"));
        return;
    }
    const int r = rows.front().row();
    // The row is checked against the array before erasing, since erase past the end is undefined.
    if (r >= 0 && r < static_cast<int>(lines_.size())) lines_.erase(lines_.begin() + r);
    redraw();
}

void LineEntry::set_product_choices(const Json& cenovnik, const Json& gotovi_proizvodi, bool cenovnik_moved,
                                    const core::LoadedSets* sets) {
    constexpr auto GOTOVI = core::DataSetId::gotovi_proizvodi;
    // Compared by address, not content: versions and changes in `sets` describe this list only if
    // it is the very object held there.
    const bool held = sets && &sets->get(GOTOVI) == &gotovi_proizvodi;
    if (!cenovnik_moved && held && goods_keys_ && goods_version_) {
        // Records drawn from or returned to: only they can have moved.
        const auto changes = core::changed_since(*sets, GOTOVI, *goods_version_);
        // Positions can be compared with the stored keys only while the length is unchanged, both
        // against the keys and against the current list. An added record therefore goes to the
        // full comparison below.
        const bool only_replaced = changes && changes->size_before == goods_keys_->size() &&
                                   gotovi_proizvodi.size() == changes->size_before;
        if (only_replaced) {
            // Only the replaced records have their keys computed again. For example, with 500
            // goods and 2 replaced, two keys are compared, and if both match, the choices stay.
            const bool listed_same = std::all_of(changes->replaced.begin(), changes->replaced.end(), [&](std::size_t at) {
                return masterdata::finished_goods_choice_key(gotovi_proizvodi[at]) == (*goods_keys_)[at];
            });
            if (listed_same) {
                // The version moves on although nothing is rebuilt, so the next call looks only at
                // later changes.
                goods_version_ = core::version_of(*sets, GOTOVI);
                return;
            }
        }
    }
    // Without a held list there is no version to start from, and the next call compares all keys.
    goods_version_ = held ? std::optional<std::uint64_t>(core::version_of(*sets, GOTOVI)) : std::nullopt;
    auto keys = masterdata::finished_goods_choice_keys(gotovi_proizvodi);
    if (!cenovnik_moved && goods_keys_ == keys) return;  // quantities moved, not what is listed
    goods_keys_ = std::move(keys);
    // Filling a combo box can change its current text, so what was typed is taken first and put
    // back afterwards.
    const QString typed = proizvod_->currentText();
    QStringList items;
    for (const auto& v : masterdata::build_product_values(cenovnik, gotovi_proizvodi)) items << QString::fromStdString(v);
    ui::set_choices(proizvod_, items);
    proizvod_->setCurrentText(typed);
}

void fill_customer_choices(QComboBox* box, const Json& kupci) {
    // Clearing the box and adding the first item both affect the current text, so it is saved
    // before and restored after the loop. Customers without a name are skipped; equal names are
    // each listed.
    const QString typed = box->currentText();
    box->clear();
    for (const Json& k : kupci) {
        const std::string naziv = core::text_of(k, fields::NAZIV);
        if (k.is_object() && !naziv.empty()) box->addItem(QString::fromStdString(naziv));
    }
    box->setCurrentText(typed);
}

QLabel* TimedStatus::build(QWidget* parent) {
    label_ = new QLabel(parent);
    // A message wraps within the width it is given, so it is read whole and
    // never widens its row; a line is kept for it while none shows, so one
    // that fits a line moves nothing around it.
    label_->setWordWrap(true);
    // Ignored makes the layout disregard the label's width hint, so a long text cannot push the
    // row wider.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label_->setMinimumHeight(label_->fontMetrics().height());
    return label_;
}

// Needs build first, as the label is written to directly. The new text is set before its clearing
// is scheduled.
void TimedStatus::show(const QString& text, int clear_after_ms) {
    label_->setText(text);
    vlx::ui::clear_status_after(label_, clear_after_ms);
}

}  // namespace vlx::documents
