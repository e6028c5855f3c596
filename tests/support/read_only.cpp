/*
 * The constructor clears the write permission bits, tries a real write, and only if that still
 * succeeds sets the immutable attribute through the Linux inode flags; a second try decides what
 * effective() reports. The destructor takes both steps back. On other systems set_immutable does
 * nothing and returns false, leaving the permission bits alone to refuse writes.
 */
#include "support/read_only.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace vlx::test {
namespace {

constexpr QFileDevice::Permissions WRITE_BITS =
    QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther;

// Tries a write the way the program would: open the file for writing, or
// make a file in the folder.
bool writable(const QString& path) {
    if (QFileInfo(path).isDir()) {
        QFile probe(QDir(path).filePath(QStringLiteral(".read-only-probe")));
        if (!probe.open(QIODevice::WriteOnly)) return false;
        probe.close();
        probe.remove();
        return true;
    }
    QFile file(path);
    // ReadWrite, unlike WriteOnly, leaves the file's content in place.
    return file.open(QIODevice::ReadWrite);
}

#ifdef __linux__
bool set_immutable(const QString& path, bool on) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // Changes one bit of the flags just read, so the file's other attributes survive.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}
#else
bool set_immutable(const QString&, bool) { return false; }
#endif

}  // namespace

ReadOnly::ReadOnly(const QString& path) : path_(path), previous_(QFile::permissions(path)) {
    QFile::setPermissions(path_, previous_ & ~WRITE_BITS);
    if (writable(path_)) immutable_ = set_immutable(path_, true);
    effective_ = !writable(path_);
}

ReadOnly::~ReadOnly() {
    // This comes first, because an immutable file refuses a change of permissions.
    if (immutable_) set_immutable(path_, false);
    QFile::setPermissions(path_, previous_);
}

}  // namespace vlx::test
