/*
 * Builds the two windows in which income and expense records are typed: a modal one for editing a
 * single record and a non-modal one that collects several items first. The edit window makes its
 * widgets from RECORD_FIELDS, reads them back into a FinanceForm on save and tests that form
 * before it closes. The multi-item window holds its items in stavke_, and its table is drawn anew
 * from that array after an item is added or removed. In both, a refusal is written into a line of
 * the window and the typed text stays for another try.
 */
#include "finance/finansije_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/numbers.h"
#include "core/text.h"
#include "finance/finance_fields.h"
#include "finance/record_fields.h"
#include "finance/ui/page_widgets.h"
#include "ui/rows_model.h"
#include "ui/shown_windows.h"
#include "ui/status_line.h"
#include "i18n/jezici.h"

namespace vlx::finance {

using core::to_qstring;
using i18n::prevod;
namespace longest = vlx::ui::longest;

namespace {

// Keeps the order and any duplicates, so an index in the box equals the index in the source
// vector.
QStringList to_list(const std::vector<std::string>& values) {
    QStringList out;
    for (const auto& v : values) out << to_qstring(v);
    return out;
}

// The current text is set after the items because the first item added to an empty box becomes the
// current one. An editable box takes the text even when the list lacks it, so a record whose
// customer is no longer listed still shows that customer, and an empty `current` leaves the field
// blank.
QComboBox* editable_choice(QWidget* parent, const std::vector<std::string>& values, const std::string& current) {
    auto* c = new QComboBox(parent);
    c->setEditable(true);
    c->addItems(to_list(values));
    c->setCurrentText(to_qstring(current));
    return c;
}

}  // namespace

// exec() blocks until the window closes, so the locals that the save handler captures by reference
// are alive whenever it runs. The record is turned into a form once, at the start, and is not
// changed here: the caller receives a form and does the storing.
std::optional<FinanceForm> WidgetFinanceEditor::edit(Vrsta vrsta, const Json& record, const Choices& choices,
                                                     const EditCheck& check) {
    const bool prihod = vrsta == Vrsta::prihod;
    const FinanceForm start = edit_form_of(record, vrsta);
    QDialog window(parent_);
    window.setWindowTitle(prevod(prihod ? "izmena_prihoda" : "edit_expense"));
    window.resize(600, 500);
    auto* outer = new QVBoxLayout(&window);
    auto* frame = new QGroupBox(window.windowTitle(), &window);
    auto* grid = new QGridLayout(frame);
    outer->addWidget(frame);
    FieldGrid fields(grid, frame);
    // Each field the record's kind carries and the user types, three to a
    // row in the record's order.
    std::vector<std::pair<const RecordField*, QWidget*>> typed;
    // `field.typed` points to a member of FinanceForm and is null for a field the user does not
    // type. The same pointer reads the starting value here and writes the typed one in the save
    // handler, so a field and its widget cannot drift apart as long as they are noted together in
    // `typed`.
    for (const RecordField& field : RECORD_FIELDS) {
        if (!field.typed || !carries(field, vrsta)) continue;
        const std::string& value = start.*field.typed;
        QWidget* widget = nullptr;
        if (field.key == polja::kupac) {
            widget = editable_choice(frame, choices.kupci, value);
        } else if (field.key == polja::bankovni_racun) {
            widget = editable_choice(frame, choices.racuni, value);
        } else if (field.key == polja::status) {
            auto* status = new QComboBox(frame);
            status->addItems(prihod ? QStringList{"Collected", "Not Collected"} : QStringList{"Paid", "Not Paid"});
            // This box is not editable, so setCurrentText can only pick an item it already has. A
            // stored value outside the two, such as an empty one or "paid" in small letters
            // (findText minds the case), is added as a third item. Without that the box would stay
            // on its first item and saving would change the status unasked.
            if (status->findText(to_qstring(value)) < 0) status->addItem(to_qstring(value));
            status->setCurrentText(to_qstring(value));
            widget = status;
        } else {
            widget = new QLineEdit(to_qstring(value), frame);
        }
        // The kind is tested before the keys, so an amount gets the number length whatever its
        // key. Status is left out because its box takes no typing.
        if (field.kind == FieldKind::amount)
            vlx::ui::takes_up_to(widget, longest::number());
        else if (field.key == polja::datum)
            vlx::ui::takes_up_to(widget, longest::date());
        else if (field.key == polja::sifra_proizvoda)
            vlx::ui::takes_up_to(widget, longest::code());
        else if (field.key != polja::status)
            vlx::ui::takes_up_to(widget, longest::text(field.width));
        // Breaks the row before the fourth, seventh and later such fields: with three placed, 3 %
        // 3 is 0. The test for empty is needed because 0 % 3 is 0 as well and would break before
        // the first field.
        if (!typed.empty() && typed.size() % 3 == 0) fields.next_row();
        fields.place(to_qstring(field_label(field)), widget);
        typed.emplace_back(&field, widget);
    }
    FinanceForm result;
    auto* refusal = new QLabel(&window);
    refusal->setObjectName(QStringLiteral("edit_refusal"));
    refusal->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(ui::ERROR_COLOUR)));
    refusal->setWordWrap(true);
    refusal->hide();
    outer->addWidget(refusal);
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(prevod("save_changes"), &window);
    auto* cancel = new QPushButton(prevod("cancel"), &window);
    buttons->addWidget(save);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, &window, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, &window, [&] {
        // Built anew at each click, so a second try after a refusal is judged by what the widgets
        // hold now. Members without a widget for this kind keep their defaults.
        result = FinanceForm{};
        for (const auto& [field, widget] : typed) result.*field->typed = typed_text(widget);
        // What would refuse the edit keeps the window open, and says why.
        std::optional<core::Failure> refused;
        // A given check decides alone. Without one, apply_edit is run just to learn whether it
        // fails, and the record it makes is dropped because the caller wants the form.
        if (check) {
            refused = check(result);
        } else if (auto edited = apply_edit(record, vrsta, result); !edited) {
            refused = edited.error();
        }
        if (!refused) {
            window.accept();
            return;
        }
        refusal->setText(to_qstring(poruka(*refused)));
        refusal->show();
    });
    // Cancel and closing the window both end here. `result` may by then hold a refused attempt, so
    // it must not be returned unless the window was accepted.
    if (window.exec() != QDialog::Accepted) return std::nullopt;
    return result;
}

// The arguments are moved into the members before the body runs, so the widgets below have to be
// filled from setup_ and not from `setup`, which is empty or unspecified by then.
MultiItemDialog::MultiItemDialog(Vrsta vrsta, MultiItemSetup setup, Finish finish, QWidget* parent)
    : QDialog(parent), vrsta_(vrsta), setup_(std::move(setup)), finish_(std::move(finish)) {
    const bool prihod = vrsta_ == Vrsta::prihod;
    setWindowTitle(prevod(prihod ? "dodaj_vise_stavki_prihod" : "dodaj_vise_stavki_rashod"));
    resize(800, 600);
    auto* outer = new QVBoxLayout(this);
    auto* frame = new QGroupBox(prevod("item_entry"), this);
    auto* grid = new QGridLayout(frame);
    const auto label = [&](const QString& text, int r, int c) { grid->addWidget(new QLabel(text + ":", frame), r, c); };
    opis_ = new QComboBox(frame);
    opis_->setEditable(true);
    opis_->addItems(to_list(product_names(setup_.cenovnik, setup_.gotovi_proizvodi)));
    opis_->setCurrentText({});
    // `activated` is sent when the user picks an item, not when code sets the text. Emptying the
    // name in dodaj_stavku therefore starts no code lookup.
    connect(opis_, &QComboBox::activated, this, [this](int i) { izaberi_naziv(opis_->itemText(i)); });
    sifra_ = new QLineEdit(frame);
    tip_ = new QComboBox(frame);
    tip_->addItems({"Material", "Finished goods"});
    subjekt_ = editable_choice(frame, setup_.choices.kupci, {});
    kolicina_ = new QLineEdit(frame);
    cena_ = new QLineEdit(frame);
    pdv_ = new QLineEdit("20", frame);
    racun_ = editable_choice(frame, setup_.choices.racuni, {});
    vlx::ui::takes_up_to(opis_, longest::text(30));
    vlx::ui::takes_up_to(sifra_, longest::code());
    vlx::ui::takes_up_to(subjekt_, longest::text(25));
    vlx::ui::takes_up_to(kolicina_, longest::number());
    vlx::ui::takes_up_to(cena_, longest::number());
    vlx::ui::takes_up_to(pdv_, longest::number());
    vlx::ui::takes_up_to(racun_, longest::text(25));
    label(prevod("opis"), 0, 0);
    grid->addWidget(opis_, 0, 1);
    label(prevod("sifra_proizvoda"), 0, 2);
    grid->addWidget(sifra_, 0, 3);
    label(prevod("tip_proizvoda"), 0, 4);
    grid->addWidget(tip_, 0, 5);
    label(prevod(prihod ? "kupac" : "dobavljac"), 0, 6);
    grid->addWidget(subjekt_, 0, 7);
    label(prevod("kolicina"), 1, 0);
    grid->addWidget(kolicina_, 1, 1);
    label(prevod("cena_po_jedinici"), 1, 2);
    grid->addWidget(cena_, 1, 3);
    grid->addWidget(new QLabel(prevod("pdv") + " %:", frame), 1, 4);
    grid->addWidget(pdv_, 1, 5);
    label(prevod("bankovni_racun"), 1, 6);
    grid->addWidget(racun_, 1, 7);
    auto* add = new QPushButton("➕ " + prevod("dodaj_stavku"), frame);
    auto* remove = new QPushButton("🗑️ " + prevod("obrisi_stavku"), frame);
    connect(add, &QPushButton::clicked, this, [this] { dodaj_stavku(); });
    connect(remove, &QPushButton::clicked, this, [this] { obrisi_stavku(); });
    grid->addWidget(add, 2, 0, 1, 2);
    grid->addWidget(remove, 2, 2, 1, 2);
    outer->addWidget(frame);

    auto* list = new QGroupBox(prevod("item_list"), this);
    auto* list_layout = new QVBoxLayout(list);
    // The nine headings must stay in the order in which redraw lists its cells. Column 0 is more
    // than decoration: obrisi_stavku reads the item's number back from it.
    model_ = new RowsModel({prevod("rb"), prevod("opis"), prevod("sifra_proizvoda"), prevod("tip_proizvoda"),
                            prevod("kolicina"), prevod("cena_po_jedinici"), prevod("osnovica"), prevod("pdv"),
                            prevod("ukupno")},
                           this);
    tree_ = new QTableView(list);
    tree_->setModel(model_);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->verticalHeader()->hide();
    for (int c = 0; c < 9; ++c) tree_->setColumnWidth(c, 100);
    list_layout->addWidget(tree_);
    outer->addWidget(list, 1);

    refusal_ = ui::refusal_line(this);
    outer->addWidget(refusal_);
    auto* buttons = new QHBoxLayout;
    auto* done = new QPushButton("[OK] " + prevod("zavrsi_dodavanje"), this);
    auto* cancel = new QPushButton("[ERROR] " + prevod("otkazi"), this);
    connect(done, &QPushButton::clicked, this, [this] { zavrsi_dodavanje(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(done);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
}

// A name found in neither list leaves the code field as it was, so a code typed by hand survives.
void MultiItemDialog::izaberi_naziv(const QString& naziv) {
    if (const auto code = code_for_name(naziv.toStdString(), setup_.cenovnik, setup_.gotovi_proizvodi))
        sifra_->setText(to_qstring(*code));
}

// build_item does the checking and makes the record, and a failure leaves stavke_ and the typed
// text alone. After a success the name, code, party, quantity and price are emptied, while the
// product type, the VAT rate and the account stay for the next item.
void MultiItemDialog::dodaj_stavku() {
    const ItemForm form{opis_->currentText().toStdString(),    sifra_->text().toStdString(),
                        tip_->currentText().toStdString(),     subjekt_->currentText().toStdString(),
                        kolicina_->text().toStdString(),       cena_->text().toStdString(),
                        pdv_->text().toStdString(),            racun_->currentText().toStdString()};
    auto item = build_item(vrsta_, form, setup_.new_code);
    if (!item) {
        ui::show_refusal(refusal_, to_qstring(poruka(item.error())));
        return;
    }
    refusal_->hide();
    stavke_.push_back(std::move(*item));
    redraw();
    opis_->setCurrentText({});
    sifra_->clear();
    subjekt_->setCurrentText({});
    kolicina_->clear();
    cena_->clear();
}

void MultiItemDialog::obrisi_stavku() {
    const auto rows = tree_->selectionModel() ? tree_->selectionModel()->selectedRows() : QModelIndexList();
    if (rows.isEmpty()) return;
    // The number shown in column 0 counts from 1, so the row showing 3 is stavke_[2]. Text that is
    // no number reads as 0 and is stopped by the range test below, before erase could get an
    // iterator outside the array.
    const int position = model_->data(model_->index(rows.first().row(), 0)).toString().toInt();
    if (position < 1 || position > static_cast<int>(stavke_.size())) return;
    stavke_.erase(stavke_.begin() + (position - 1));
    // Renumbers what is left: after item 2 of 3 goes, the former 3 is shown as 2 and matches its
    // new place in the array.
    redraw();
}

// The whole array is handed over in one call, and stavke_ is not emptied on a refusal, so the user
// can correct the cause and finish again. The dialog is accepted only after finish_ returned
// nothing.
void MultiItemDialog::zavrsi_dodavanje() {
    if (stavke_.empty()) {
        ui::show_refusal(refusal_, prevod("nema_stavki_za_dodavanje"));
        return;
    }
    if (!finish_) return;
    if (const auto refused = finish_(stavke_)) {
        ui::show_refusal(refusal_, *refused);
        return;
    }
    accept();
}

void MultiItemDialog::redraw() {
    std::vector<RowsModel::Row> rows;
    int n = 0;
    const auto two = [](const Json& item, std::string_view key) {
        return to_qstring(core::format_two_decimals(core::number_field(item, key)));
    };
    // Values in braces are evaluated from left to right, so ++n runs before the row's key reads n:
    // the first row gets "1" in both. With plain parentheses that order would not be guaranteed.
    for (const auto& s : stavke_)
        rows.push_back({{QString::number(++n), to_qstring(core::text_of(s, polja::opis)),
                         to_qstring(core::text_of(s, polja::sifra_proizvoda)),
                         to_qstring(core::text_of(s, polja::tip_proizvoda)), two(s, polja::kolicina),
                         two(s, polja::cena_po_jedinici), two(s, polja::osnovica), two(s, polja::pdv_iznos),
                         two(s, polja::ukupan_iznos)},
                        QString::number(n)});
    model_->set_rows(std::move(rows));
}

// Returns at once while the dialog lives on, which is why it is made on the heap and deletes
// itself when closed. The setup and the finish are moved into it and do not depend on the caller's
// variables, except for what the finish itself captured.
void WidgetMultiItemOpener::open(Vrsta vrsta, MultiItemSetup setup, Finish finish) {
    auto* dialog = new MultiItemDialog(vrsta, std::move(setup), std::move(finish), parent_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    dialog->show();
}

}  // namespace vlx::finance
