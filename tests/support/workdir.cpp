#include "support/workdir.h"

#include <fstream>
#include <sstream>
#include <vector>

#include <QFile>

#include "core/process_state.h"

namespace vlx::test {

TempWorkdir::TempWorkdir() : previous_(QDir::currentPath()) {
    if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
    QDir::setCurrent(dir_.path());
}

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
