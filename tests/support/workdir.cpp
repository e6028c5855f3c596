/*
 * Moves the process into a temporary folder for the length of one test and back again afterwards.
 * The current directory belongs to the whole process, so the previous one is remembered before the
 * switch. File helpers build absolute paths from the temporary folder and keep working if a test
 * changes directory.
 */
#include "support/workdir.h"

#include <fstream>
#include <sstream>
#include <vector>

#include <QDirIterator>
#include <QFile>

#include "core/process_state.h"

namespace vlx::test {

TempWorkdir::TempWorkdir() : previous_(QDir::currentPath()) {
    // Checked before the switch: when a constructor throws, its destructor does not run and
    // nothing would switch back.
    if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
    QDir::setCurrent(dir_.path());
}

// Runs before the members are destroyed, so the process has left the folder by the time dir_
// removes it.
TempWorkdir::~TempWorkdir() { QDir::setCurrent(previous_); }

std::string TempWorkdir::file(const std::string& name) const {
    return QDir(dir_.path()).absoluteFilePath(QString::fromStdString(name)).toStdString();
}

std::string TempWorkdir::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void TempWorkdir::write(const std::string& name, const std::string& text) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << text;
}

std::map<std::string, std::string> TempWorkdir::snapshot() const {
    std::map<std::string, std::string> files;
    const QDir root(dir_.path());
    QDirIterator it(dir_.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // Relative keys let snapshots of different temporary folders be compared.
        files[root.relativeFilePath(path).toStdString()] = file.readAll().toStdString();
    }
    return files;
}

bool TempWorkdir::exists(const std::string& name) const { return QFile::exists(QString::fromStdString(file(name))); }

void WorkdirTest::SetUp() {
    vlx::core::reset_process_state();
    workdir_ = std::make_unique<TempWorkdir>();
}

void WorkdirTest::TearDown() {
    vlx::core::reset_process_state();
    workdir_.reset();
}

}  // namespace vlx::test
