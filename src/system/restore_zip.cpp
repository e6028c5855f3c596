// The archive a restore reads: every member checked before anything is
// unpacked (no name outside the unpacking folder, no link, a total within
// the limit and the free space), then unpacked member by member.
#include "system/restore_internal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <zip.h>

#include "core/text.h"

using namespace vlx::core;

namespace vlx::system::restore {
namespace detail {
namespace {

// Octal, as in a Unix file mode: 0120777 & 0170000 gives 0120000, a link, while a plain file's
// 0100644 gives 0100000.
constexpr std::uint32_t UNIX_FILE_TYPE_MASK = 0170000;
constexpr std::uint32_t UNIX_SYMLINK = 0120000;

// A member name is safe when it names a place inside the extraction folder
// without any help from "..", a root or a drive.
bool safe_member_name(QString name, const QString& base) {
    // Backslashes count as separators too, so "..\x" is split and refused just like "../x".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0))) return false;
    // Refuses "C:x" as well as "C:/x", since a drive without a slash still leads away from the
    // folder.
    if (name.size() >= 2 && name[1] == QLatin1Char(':')) return false;
    for (const QString& part : name.split(QLatin1Char('/')))
        if (part == QStringLiteral("..")) return false;
    // Worked out on the text alone, so neither the folder nor the member has to exist yet.
    const QString resolved = QDir::cleanPath(base + QLatin1Char('/') + name);
    // The added slash keeps a sibling out: with base "/t/in", "/t/in2/a" starts with the base but
    // not with "/t/in/". A name such as "." resolves to the base itself and passes.
    return resolved == base || resolved.startsWith(base + QLatin1Char('/'));
}

// An archive libzip would not open, with libzip's words for `code`.
Failure not_readable(int code) {
    // The text from zip_error_strerror belongs to `ze`, so the failure is built before
    // zip_error_fini releases it.
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    Failure failure{"zip_not_readable", Json{{"e", zip_error_strerror(&ze)}}, "Not a readable ZIP archive: {e}"};
    zip_error_fini(&ze);
    return failure;
}

Failure not_unpacked(const ZipMember& member, const std::string& why) {
    return Failure{"zip_member_not_unpacked", Json{{"name", to_std_string(member.name)}, {"e", why}},
                   "The member {name} of the ZIP could not be unpacked ({e})"};
}

// Relies on safe_member_name having passed the name in check_zip; nothing here looks at it again,
// and QDir::filePath would return an absolute name unchanged, ignoring `base`.
std::optional<Failure> extract(zip_t* archive, const ZipMember& member, const QString& base) {
    const QString path = QDir(base).filePath(QString(member.name).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (member.is_folder) {
        if (QDir().mkpath(path)) return std::nullopt;
        return folder_not_created(path);
    }
    // An archive may list "a/b/c.txt" before its folders or without them, so "a/b" is made here
    // when needed.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return folder_not_created(QFileInfo(path).absolutePath());
    // Opened by index rather than name, so of two members with the same name each gives its own
    // bytes; the later one then truncates the file of the earlier.
    zip_file_t* in = zip_fopen_index(archive, member.index, 0);
    if (!in) return not_unpacked(member, zip_strerror(archive));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        zip_fclose(in);
        return not_unpacked(member, to_std_string(out.errorString()));
    }
    char buffer[64 * 1024];
    std::uint64_t written = 0;
    for (;;) {
        // zip_fread gives a negative number on an error, 0 at the end of the member and otherwise
        // the bytes read, which may be fewer than the buffer holds.
        const zip_int64_t n = zip_fread(in, buffer, sizeof buffer);
        if (n < 0) {
            // Built before zip_fclose, because the error text belongs to `in`.
            const Failure failure = not_unpacked(member, zip_file_strerror(in));
            zip_fclose(in);
            return failure;
        }
        if (n == 0) break;
        // Counted before the block is written, so the block that goes over never reaches the disk.
        // With a declared size of 100000, reads of 65536 and 34464 pass, and one byte more is
        // refused.
        written += static_cast<std::uint64_t>(n);
        // Never more than the archive declared and the check allowed.
        if (written > member.size) {
            zip_fclose(in);
            return Failure{"zip_member_larger_than_declared", Json{{"name", to_std_string(member.name)}},
                           "The member {name} of the ZIP holds more than the archive declares"};
        }
        // A short write, as on a full disk, counts as a failure just like -1.
        if (out.write(buffer, n) != n) {
            zip_fclose(in);
            return not_unpacked(member, to_std_string(out.errorString()));
        }
    }
    zip_fclose(in);
    return std::nullopt;
}

}  // namespace

// No value means the space is unknown, and check_zip given that skips its space test.
std::optional<std::uint64_t> disk_free_space(const QString& dir) {
    const QStorageInfo disk(dir);
    // A negative count has to be caught before the cast, which would turn -1 into an enormous free
    // space.
    if (!disk.isValid() || !disk.isReady() || disk.bytesAvailable() < 0) return std::nullopt;
    return static_cast<std::uint64_t>(disk.bytesAvailable());
}

// Every member of a checked archive unpacked under `base`; why not, when
// not. `progress` hears the bytes unpacked of all the members declare.
std::optional<Failure> unpack(const QString& zip_path, const std::vector<ZipMember>& members, const QString& base,
                              const core::Progress& progress) {
    // `members` must come from check_zip on this same file, since their indexes are used on the
    // archive opened anew here.
    int code = 0;
    zip_t* archive = zip_open(zip_path.toLocal8Bit().constData(), ZIP_RDONLY, &code);
    if (!archive) return not_readable(code);
    std::uint64_t all_bytes = 0, unpacked = 0;
    for (const ZipMember& member : members) all_bytes += member.size;
    for (const ZipMember& member : members) {
        // Told before each member and not after the last: sizes 10 and 30 report 0 of 40, then 10
        // of 40.
        core::report_progress(progress, static_cast<std::size_t>(unpacked), static_cast<std::size_t>(all_bytes));
        unpacked += member.size;
        // The first failure ends the work; members unpacked before it stay under `base`.
        if (auto failure = extract(archive, member, base)) {
            zip_close(archive);
            return failure;
        }
    }
    zip_close(archive);
    return std::nullopt;
}

}  // namespace detail

// `ok` is set only after every test has passed. After a refusal `members` may already hold those
// accepted before it, so read `ok` first. Each early return closes the archive itself.
ZipCheck check_zip(const QString& zip_path, std::uint64_t max_bytes, std::optional<std::uint64_t> free_bytes) {
    ZipCheck result;
    int code = 0;
    // ZIP_CHECKCONS makes libzip compare the archive's headers with each other and refuse to open
    // one that contradicts itself.
    zip_t* archive = zip_open(zip_path.toLocal8Bit().constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        result.failure = detail::not_readable(code);
        return result;
    }
    const QString base = QDir(to_qstring(TEMP_RESTORE)).absolutePath();
    std::uint64_t total = 0;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        // libzip marks in `valid` which fields it filled in; without the name bit `st.name` must
        // not be read.
        if (zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            result.failure = Failure{"zip_not_readable", Json{{"e", zip_strerror(archive)}}, "Not a readable ZIP archive: {e}"};
            zip_close(archive);
            return result;
        }
        const QString name = QString::fromUtf8(st.name);
        if (!detail::safe_member_name(name, base)) {
            result.failure = detail::zip_slip();
            zip_close(archive);
            return result;
        }
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // Only for members made on Unix does the upper half of the attributes hold the file mode:
        // 0xA1FF0000 >> 16 is 0xA1FF, octal 0120777, a link. A member whose attributes cannot be
        // read is not taken for a link.
        if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX &&
            ((attributes >> 16) & detail::UNIX_FILE_TYPE_MASK) == detail::UNIX_SYMLINK) {
            result.failure = Failure{"zip_link_member", Json{{"name", to_std_string(name)}},
                                     "The ZIP holds a link, which a backup never does: {name}"};
            zip_close(archive);
            return result;
        }
        // An unknown size counts as 0 here, and extract then refuses the member at its first byte,
        // so it cannot slip past the limit.
        const std::uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        total += size;
        // Tested after each member, so the loop stops at the first one that goes over; a total
        // equal to the limit passes.
        if (total > max_bytes) {
            result.failure = Failure{"zip_too_large", Json{{"max", max_bytes / (1024 * 1024)}},
                                     "The ZIP would unpack to more than {max} MB"};
            zip_close(archive);
            return result;
        }
        result.members.push_back({index, name, name.endsWith(QLatin1Char('/')), size});
    }
    zip_close(archive);
    // Needs the full total, hence after the loop.
    if (free_bytes && total > *free_bytes) {
        result.failure = Failure{"zip_no_space", Json{{"need", backup::size_text(total)}, {"free", backup::size_text(*free_bytes)}},
                                 "Not enough free space to unpack the ZIP: {need} needed, {free} free"};
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace vlx::system::restore
