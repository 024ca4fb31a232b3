// The POSIX half of file_io.h: open/fsync/rename with the descriptors kept
// in hand, so each step's error is the system's own.
#include "platform/files/file_io.h"
#include "platform/files/temporary_names.h"
#include "platform/files/utf8_path.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

namespace kavri {
namespace {

std::string os_error_text(int error) {
    return std::generic_category().message(error) + " (os error " + std::to_string(error) + ")";
}

std::unexpected<std::string> os_error(int error) { return std::unexpected(os_error_text(error)); }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closing reports the last write-back error on some file systems.
    int close() {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

struct TemporaryFile {
    std::filesystem::path path;
    int fd;
};

// O_EXCL makes the name ours alone. Owner-only from the start: the data
// files hold private texts.
std::expected<TemporaryFile, std::string> create_temporary_beside(const std::filesystem::path& target) {
    int fd = -1;
    int error = EEXIST;
    const auto made = make_temporary_beside(
        target, static_cast<std::uint64_t>(::getpid()), [&](const std::filesystem::path& candidate) {
            fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0) return NameTry::made;
            if (errno == EEXIST) return NameTry::taken;
            error = errno;
            return NameTry::failed;
        });
    if (!made) return os_error(error);
    return TemporaryFile{*made, fd};
}

// After the rename the new content is in place; a folder that cannot be
// flushed (some file systems refuse fsync on folders) is no reason to report
// the write as failed.
void flush_folder(const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}

// Replacing goes through a rename, which the file's own permissions do not
// stop, and the super-user may write any file; so a file the user marked
// read-only has to be refused here.
std::expected<void, std::string> check_writable(const std::filesystem::path& path, const struct stat& info) {
    if ((info.st_mode & 0222) == 0) return os_error(EACCES);
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return os_error(errno);
    return {};
}

// A read of a regular file is not interrupted by signals on local file
// systems; on the ones where it can be, a few more tries are enough, and a
// read that keeps failing so is reported like any other.
constexpr int interrupted_read_retries = 8;

FileStamp stamp_of(const struct stat& info) {
    constexpr std::int64_t ns_per_second = 1'000'000'000;
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modified_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * ns_per_second + info.st_mtim.tv_nsec;
    stamp.changed_ns = static_cast<std::int64_t>(info.st_ctim.tv_sec) * ns_per_second + info.st_ctim.tv_nsec;
    return stamp;
}

} // namespace

FileRead read_data_file(const std::filesystem::path& path, std::size_t size_limit) {
    FileRead result;
    // Without O_NONBLOCK a FIFO in the file's place would hold the open until
    // some writer came; a terminal must not become ours either.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT) return result;
        result.state = ReadState::failed;
        result.error = os_error_text(errno);
        return result;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        result.state = ReadState::failed;
        result.error = os_error_text(errno);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.state = ReadState::unusable;
        result.error = "not a regular file";
        return result;
    }
    if (static_cast<std::uintmax_t>(info.st_size) > size_limit) {
        result.state = ReadState::unusable;
        result.error = "larger than " + std::to_string(size_limit) + " bytes";
        return result;
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[64 * 1024];
    int interruptions = 0;
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR && ++interruptions <= interrupted_read_retries) continue;
            result.state = ReadState::failed;
            result.error = os_error_text(errno);
            return result;
        }
        if (count == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
        // The file may grow while it is read.
        if (bytes.size() > size_limit) {
            result.state = ReadState::unusable;
            result.error = "larger than " + std::to_string(size_limit) + " bytes";
            return result;
        }
    }
    result.state = ReadState::read;
    result.bytes = std::move(bytes);
    result.stamp = stamp_of(info);
    return result;
}

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return stamp_of(info);
}

std::expected<void, std::string> check_writable(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    return check_writable(path, info);
}

std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
    struct stat info {};
    const bool replacing = ::stat(path.c_str(), &info) == 0;
    if (replacing) {
        if (auto writable = check_writable(path, info); !writable) return writable;
    }

    auto temporary = create_temporary_beside(path);
    if (!temporary) return std::unexpected(temporary.error());
    FileDescriptor fd(temporary->fd);
    const auto fail = [&](int error) {
        if (fd.valid()) fd.close();
        ::unlink(temporary->path.c_str());
        return os_error(error);
    };

    if (replacing && ::fchmod(fd.get(), info.st_mode & 07777) != 0) return fail(errno);
    if (!write_all(fd.get(), bytes)) return fail(errno);
    if (::fsync(fd.get()) != 0) return fail(errno);
    if (fd.close() != 0) return fail(errno);
    if (::rename(temporary->path.c_str(), path.c_str()) != 0) return fail(errno);
    flush_folder(path);
    return {};
}

std::expected<std::filesystem::path, std::string> rename_aside(const std::filesystem::path& path,
                                                               std::string_view suffix) {
    int error = EEXIST; // every name taken
    const auto moved = move_to_free_name_aside(path, suffix, [&](const std::filesystem::path& candidate) {
        struct stat info {};
        if (::lstat(candidate.c_str(), &info) == 0) return NameTry::taken;
        if (errno == ENOENT && ::rename(path.c_str(), candidate.c_str()) == 0) return NameTry::made;
        error = errno;
        return NameTry::failed;
    });
    if (moved) return *moved;
    return os_error(error);
}

std::expected<void, std::string> create_private_folders(const std::filesystem::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return {};
        return std::unexpected(utf8_from_path(folder) + ": " + os_error_text(ENOTDIR));
    }
    const std::filesystem::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        if (auto made = create_private_folders(parent); !made) return made;
    }
    // Another copy of the program may make it at the same moment.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(utf8_from_path(folder) + ": " + os_error_text(errno));
    return {};
}

std::expected<bool, std::string> make_folder_private(const std::filesystem::path& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return std::unexpected(utf8_from_path(folder) + ": " + os_error_text(errno));
    if (S_ISLNK(info.st_mode))
        return std::unexpected(utf8_from_path(folder) + " is a link, not a folder of its own");
    if (!S_ISDIR(info.st_mode)) return std::unexpected(utf8_from_path(folder) + ": " + os_error_text(ENOTDIR));
    if (info.st_uid != ::geteuid())
        return std::unexpected(utf8_from_path(folder) + " belongs to another user (uid " +
                               std::to_string(info.st_uid) + ")");
    if ((info.st_mode & 077) == 0) return false;
    if (::chmod(folder.c_str(), 0700) != 0)
        return std::unexpected(utf8_from_path(folder) + ": " + os_error_text(errno));
    return true;
}

// flock, not fcntl locks: those belong to the process and are dropped when
// any descriptor of the file is closed, and two threads of one process
// would not exclude each other.
std::expected<FileLock, std::string> lock_file(const std::filesystem::path& lock_path) {
    const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) return os_error(errno);
    FileLock lock(fd);
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return os_error(errno);
    }
    return lock;
}

void FileLock::release() {
    // Closing the only descriptor drops the lock.
    if (m_handle >= 0) ::close(static_cast<int>(m_handle));
    m_handle = -1;
}

} // namespace kavri
