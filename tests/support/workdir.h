// A fresh, empty working folder for one test: the program resolves its data
// files against the working directory, so each test gets its own.
#pragma once

#include <map>
#include <string>

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vlx::test {

class TempWorkdir {
public:
    TempWorkdir();
    ~TempWorkdir();
    TempWorkdir(const TempWorkdir&) = delete;
    TempWorkdir& operator=(const TempWorkdir&) = delete;

    QString path() const { return dir_.path(); }
    std::string file(const std::string& name) const;
    // Whole text of a file in the folder; empty when absent.
    std::string read(const std::string& name) const;
    void write(const std::string& name, const std::string& text) const;
    bool exists(const std::string& name) const;
    // Every file under the folder (relative path -> bytes), to show that
    // something left every file as it was.
    std::map<std::string, std::string> snapshot() const;

private:
    QTemporaryDir dir_;
    QString previous_;
};

// A test fixture that runs each test in its own working folder and drops the
// process singletons before and after, so no state leaks between tests.
class WorkdirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<TempWorkdir> workdir_;
};

}  // namespace vlx::test
