// Whole-file reads, crash-safe whole-file replacement and the lock that lets
// two copies of the program share one data folder. The portable rules are
// here and in file_io.cpp; the calls into the operating system are made in
// posix/ or win32/, whichever the program is built for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kavri {

/// Far above any settings or snippet file a person keeps (100,000 snippets
/// take about 10 MB), and small enough that a runaway file cannot take the
/// program's memory.
inline constexpr std::size_t data_file_size_limit = std::size_t{64} * 1024 * 1024;

/// What reading a data file found. A file that is there but cannot hold data
/// (a folder, a FIFO, a device, a file over the size limit) is unusable, like
/// a text that does not parse. A read the system refused (access denied, an
/// I/O error, no descriptors left) is told apart: nothing is known about what
/// the file holds, so it must not be replaced on the strength of that read.
enum class ReadState { missing, read, unusable, failed };

/// What tells one version of a file from another without reading it: which
/// file it is (a replacement by rename is another file), its size and its
/// modification and change times to the nanosecond.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;

    bool operator==(const FileStamp&) const = default;
};

struct FileRead {
    ReadState state = ReadState::missing;
    std::string bytes; // ReadState::read
    std::string error; // ReadState::failed: the system's text; unusable: why
    FileStamp stamp;   // ReadState::read: of the file that was read
};

/// The stamp of the file at `path` (a link is followed), or nullopt when
/// there is none or it cannot be looked at.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

/// Reads a regular file whole, without ever blocking on a FIFO or device and
/// without reading past `size_limit`.
FileRead read_data_file(const std::filesystem::path& path, std::size_t size_limit = data_file_size_limit);

/// Replaces the file's content atomically: a temporary file in the same
/// folder is written, flushed to disk and renamed over the target, and the
/// folder is flushed, so a crash or a full disk leaves either the old or the
/// new content, never a mix. A new file is readable by its owner only; a
/// replaced one keeps its mode. A target without any write permission bit is
/// refused as read-only. (On Windows: a new file has the folder's inherited
/// permissions, a replaced one keeps its hidden, system, archive and
/// not-indexed attributes, and the read-only attribute refuses it.) On
/// failure the old file is untouched and the error is the system's text.
std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

/// Fails with the system's error text when an existing file may not be
/// replaced: it has no write permission bit at all (on Windows, the
/// read-only attribute), or this process may not write it. A missing file
/// passes.
std::expected<void, std::string> check_writable(const std::filesystem::path& path);

/// Renames the file to its own name followed by the suffix (and "-2", "-3"...
/// when that name is taken), never replacing another file. Returns the new path.
std::expected<std::filesystem::path, std::string> rename_aside(const std::filesystem::path& path,
                                                               std::string_view suffix);

/// Creates the folder and any missing parents, each readable by its owner
/// only. An existing folder is left as it is. The error is "<the folder that
/// could not be made>: <the system's text>".
std::expected<void, std::string> create_private_folders(const std::filesystem::path& folder);

/// Whether an existing folder may hold this user's private files: it must be
/// a folder of its own (not a link to one, which whoever controls the link
/// can point anywhere) and belong to this user. A folder that others may
/// enter or read is tightened to the owner's access alone; true when it was.
/// (On Windows, where access is the folder's ACL's to say, only links and
/// junctions are refused.)
std::expected<bool, std::string> make_folder_private(const std::filesystem::path& folder);

/// The temporary file that write_file_atomic writes for `target` is named
/// ".<target name>.tmp-<process>-<counter>".
std::string temporary_file_name(const std::filesystem::path& target, std::uint64_t process, std::uint64_t counter);
bool is_temporary_file_name(const std::filesystem::path& target, std::string_view name);

/// An exclusive advisory lock across processes on a lock file, held until
/// this object is destroyed or moved from. A process that dies releases it.
class FileLock {
public:
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    friend std::expected<FileLock, std::string> lock_file(const std::filesystem::path& lock_path);
    explicit FileLock(std::intptr_t handle) : m_handle(handle) {}
    void release();
    std::intptr_t m_handle = -1;
};

/// Creates the lock file when missing (owner-only) and waits for the lock.
std::expected<FileLock, std::string> lock_file(const std::filesystem::path& lock_path);

} // namespace kavri
