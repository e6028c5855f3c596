// Scripted answers given after the program's own file chooser has shown the
// folder it opens in, as a user browsing for the file would have it: the
// chooser lists that folder with its files' icons and types, then the test's
// answer is taken.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QTest>

#include "support/fake_dialogs.h"
#include "ui/dialogs.h"

namespace vlx::test {

class BrowsingDialogs : public FakeDialogs {
public:
    QString choose_folder(const QString& title, const QString& start) override {
        browse(ui::FileChoice::folder, start, {});
        return FakeDialogs::choose_folder(title, start);
    }
    QString choose_open_file(const QString& title, const QString& filter) override {
        browse(ui::FileChoice::open_file, {}, filter);
        return FakeDialogs::choose_open_file(title, filter);
    }
    QString choose_save_file(const QString& title, const QString& suggested_name, const QString& filter) override {
        browse(ui::FileChoice::save_file, suggested_name, filter);
        return FakeDialogs::choose_save_file(title, suggested_name, filter);
    }

private:
    static void browse(ui::FileChoice choice, const QString& start, const QString& filter) {
        const auto dialog = ui::make_file_dialog(nullptr, choice, QStringLiteral("browsing"), start, filter);
        auto* model = dialog->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
        dialog->show();
        if (loaded.isEmpty()) {
            ASSERT_TRUE(loaded.wait(5000)) << "the chooser never listed its folder";
        }
        // Every entry's icon and type, as the list and its details draw them.
        const QModelIndex folder = model->index(dialog->directory().absolutePath());
        for (int row = 0; row < model->rowCount(folder); ++row) {
            (void)model->data(model->index(row, 0, folder), Qt::DecorationRole);
            (void)model->data(model->index(row, 2, folder), Qt::DisplayRole);
        }
        QTest::qWait(100);
        dialog->reject();
    }
};

}  // namespace vlx::test
