// The POSIX half of file_io.h: open/fsync/rename with the descriptors kept
// in hand, so each step's error is the system's own.
#include "file_io.h"
#include "utf8_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace kavri {
namespace {

std::string os_error_text(int error) {
    return std::generic_category().message(error) + " (os error " + std::to_string(error) + ")";
}

std::unexpected<std::string> os_error(int error) { return std::unexpected(os_error_text(error)); }

class file_descriptor {
public:
    explicit file_descriptor(int fd) : fd_(fd) {}
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;
    ~file_descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closing reports the last write-back error on some file systems.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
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

struct temporary_file {
    std::filesystem::path path;
    int fd;
};

// O_EXCL makes the name ours alone; the process id and a counter keep two
// writers (two copies of the program, two threads) from trying the same one.
std::expected<temporary_file, std::string> create_temporary_beside(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    const std::string stem = "." + utf8_from_path(target.filename()) + ".tmp-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = folder / path_from_utf8(stem + std::to_string(counter++));
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return temporary_file{candidate, fd};
        if (errno != EEXIST) return os_error(errno);
    }
    return os_error(EEXIST);
}

// After the rename the new content is in place; a folder that cannot be
// flushed (some file systems refuse fsync on folders) is no reason to report
// the write as failed.
void flush_folder(const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    file_descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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

} // namespace

std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
    file_descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return os_error(errno);
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        if (count == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
}

std::expected<void, std::string> check_writable(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    return check_writable(path, info);
}

std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path,
                                                   std::string_view bytes) {
    struct stat info {};
    const bool replacing = ::stat(path.c_str(), &info) == 0;
    if (replacing) {
        if (auto writable = check_writable(path, info); !writable) return writable;
    }

    auto temporary = create_temporary_beside(path);
    if (!temporary) return std::unexpected(temporary.error());
    file_descriptor fd(temporary->fd);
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
    for (int number = 1; number < 1000; ++number) {
        std::filesystem::path candidate = path;
        candidate += path_from_utf8(suffix);
        if (number > 1) candidate += path_from_utf8("-" + std::to_string(number));
        struct stat info {};
        if (::lstat(candidate.c_str(), &info) == 0) continue;
        if (errno != ENOENT) return os_error(errno);
        if (::rename(path.c_str(), candidate.c_str()) != 0) return os_error(errno);
        return candidate;
    }
    return os_error(EEXIST);
}

} // namespace kavri
