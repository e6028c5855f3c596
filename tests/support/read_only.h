// Makes a file or folder read-only for one test. Permission bits do not stop
// a process running as root, so there the immutable attribute is set as
// well, where the system allows it; everything is undone when it goes.
#pragma once

#include <QFileDevice>
#include <QString>

namespace vlx::test {

class ReadOnly {
public:
    explicit ReadOnly(const QString& path);
    ~ReadOnly();
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;

    // Whether writes are refused now; a test skips when they are not.
    bool effective() const { return effective_; }

private:
    QString path_;
    QFileDevice::Permissions previous_;
    bool immutable_ = false;
    bool effective_ = false;
};

}  // namespace vlx::test
