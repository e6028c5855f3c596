/*
 * Shows a pallet record as a modal form of plain text entries and returns the texts as the user
 * left them; the record itself is not written to. Pressing save gathers the texts into a
 * PalletEdit and passes it to the caller's check. A refusal is shown and the form stays open;
 * otherwise the modal loop ends and the texts are gathered again for the return value. Quantity
 * and date travel as text, so reading them as values is left to the check and to whoever receives
 * the edit.
 */
#include "production/palete_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "i18n/jezici.h"
#include "production/production_fields.h"
#include "ui/dialogs.h"
#include "ui/shown_windows.h"

namespace vlx::production {

std::optional<PalletEdit> edit_pallet_dialog(QWidget* parent, const Json& paleta, const CheckPalletEdit& check,
                                             vlx::ui::Dialogs& dialogs) {
    const auto q = [](const std::string& s) { return QString::fromStdString(s); };
    const std::string broj = core::text_of(paleta, "broj_palete");
    QDialog dialog(parent);
    dialog.setModal(true);
    dialog.resize(500, 500);
    dialog.setWindowTitle(i18n::prevod("izmena_palete") + ": " + q(broj));
    auto* outer = new QVBoxLayout(&dialog);
    auto* group = new QGroupBox(i18n::prevod("izmena_palete"), &dialog);
    outer->addWidget(group);
    auto* layout = new QVBoxLayout(group);
    namespace longest = vlx::ui::longest;
    // Caption key and object name are passed apart because they can differ: the product's caption
    // comes from `proizvod_materijal` while its entry is named `proizvod`.
    const auto entry = [&](const char* caption_key, const char* name, const QString& text, const QString& longest) {
        layout->addWidget(new QLabel(i18n::prevod(caption_key) + ":", group));
        auto* e = new QLineEdit(text, group);
        e->setObjectName(QString::fromLatin1(name));
        vlx::ui::takes_up_to(e, longest);
        layout->addWidget(e);
        return e;
    };
    auto* broj_e = entry("broj_palete", "broj_palete", q(broj), longest::text(15));
    auto* subjekt_e = entry("subjekt", "subjekt", q(core::text_of(paleta, "subjekt")), longest::text(50));
    auto* proizvod_e =
            entry("proizvod_materijal", "proizvod", q(core::text_of(paleta, "proizvod")), longest::text(50));
    auto* sifra_e = entry("sifra_proizvoda", "sifra_proizvoda", q(core::text_of(paleta, fields::SIFRA_PROIZVODA)),
                          longest::code());
    // A quantity that reads as a number is shown through format_float, any other as its stored
    // text, so the user sees what to correct.
    const auto stored_qty = core::number_of(paleta.value(fields::KOLICINA, Json()));
    auto* kolicina_e = entry("kolicina", "kolicina",
                             q(stored_qty ? core::format_float(*stored_qty) : core::text_of(paleta, fields::KOLICINA)),
                             longest::number());
    auto* datum_e = entry("datum", "datum", q(core::text_of(paleta, fields::DATUM)), longest::date());
    auto* napomena_e = entry("napomena", "napomena", q(core::text_of(paleta, "napomena")), longest::text(50));
    layout->addStretch();

    // Reads the entries at the moment of the call. They belong to the dialog on this stack frame,
    // so it must run before the function returns.
    const auto edited = [&] {
        return PalletEdit{.broj_palete = broj_e->text().toStdString(),
                          .subjekt = subjekt_e->text().toStdString(),
                          .proizvod = proizvod_e->text().toStdString(),
                          .sifra_proizvoda = sifra_e->text().toStdString(),
                          .kolicina = kolicina_e->text().toStdString(),
                          .datum = datum_e->text().toStdString(),
                          .napomena = napomena_e->text().toStdString()};
    };
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(i18n::prevod("sacuvaj"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("sacuvaj"));
    buttons->addButton(i18n::prevod("odustani"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("odustani"));
    outer->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (const auto refused = check(edited())) {
            dialogs.error(i18n::prevod("greska"), q(refused->text()));
            return;
        }
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Escape rejects a QDialog as well, so it drops the edits just as cancel does.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return edited();
}

}  // namespace vlx::production
