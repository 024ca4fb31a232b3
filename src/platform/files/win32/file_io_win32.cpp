// The Win32 half of file_io.h: CreateFileW, FlushFileBuffers and MoveFileExW
// with the handles kept in hand, so each step's error is the system's own.
//
// Permissions: a new file or folder gets the permissions it inherits from the
// folder it is made in, as every file made there does. The data folder lives
// in the user's profile, which Windows already makes the user's own (with
// SYSTEM and the administrators), so nothing is narrowed further here; where
// the POSIX layer asks for "owner only", this layer asks for nothing.
#include "platform/files/file_io.h"
#include "platform/files/temporary_names.h"
#include "platform/files/utf8_path.h"
#include "platform/files/win32/wide_text_win32.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace kavri {
namespace {

std::string os_error_text(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring_view text(buffer, buffer != nullptr ? length : 0);
    // The system's texts end with a line break.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.remove_suffix(1);
    std::string message = text.empty() ? std::string("Unknown error") : utf8_from_wide(text);
    if (buffer != nullptr) ::LocalFree(buffer);
    return message + " (os error " + std::to_string(error) + ")";
}

std::unexpected<std::string> os_error(DWORD error) { return std::unexpected(os_error_text(error)); }

class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid()) ::CloseHandle(m_handle);
    }
    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    bool close() {
        const BOOL closed = ::CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
        return closed != 0;
    }

private:
    HANDLE m_handle;
};

// Other programs (and other copies of this one) may read, write and rename
// over a file while it is open here: nothing is held against them.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A file that is open anywhere cannot be renamed over, even when every
// handle allows it. This process's own handles on the files it reads are
// held under this lock, which the replacing rename takes exclusively, so a
// reader in another thread never makes a write fail.
std::shared_mutex& open_handles() {
    static std::shared_mutex lock;
    return lock;
}

// Backup semantics lets a folder be opened too, so that it can be told apart
// from a file rather than refused as access denied.
HANDLE open_existing(const std::filesystem::path& path, DWORD access) {
    return ::CreateFileW(path.c_str(), access, share_all, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr);
}

bool is_missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// File times count 100 ns steps from 1601; the stamps count nanoseconds from
// 1970 like the system clock, which the snippet cache compares them with.
std::int64_t unix_ns(LARGE_INTEGER file_time) {
    constexpr std::int64_t steps_from_1601_to_1970 = 116'444'736'000'000'000;
    return (file_time.QuadPart - steps_from_1601_to_1970) * 100;
}

struct HandleFacts {
    FileStamp stamp;
    DWORD attributes = 0;
};

std::expected<HandleFacts, DWORD> facts_of(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO times{};
    if (!::GetFileInformationByHandle(handle, &info)) return std::unexpected(::GetLastError());
    if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times))
        return std::unexpected(::GetLastError());
    HandleFacts facts;
    facts.attributes = info.dwFileAttributes;
    facts.stamp.device = info.dwVolumeSerialNumber;
    facts.stamp.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    facts.stamp.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    facts.stamp.modified_ns = unix_ns(times.LastWriteTime);
    facts.stamp.changed_ns = unix_ns(times.ChangeTime);
    return facts;
}

bool write_all(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), DWORD{1} << 30));
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// What a replaced file keeps of its attributes: whether it is hidden, a
// system file, marked for backup or kept out of the search index. Read-only
// never gets this far.
constexpr DWORD kept_attributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// CreateFileW takes only some attributes at creation (not the index one),
// so they are set on the open file; zero times leave the times as they are.
bool set_attributes(HANDLE handle, DWORD attributes) {
    FILE_BASIC_INFO info{};
    info.FileAttributes = attributes;
    return ::SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof info) != 0;
}

struct TemporaryFile {
    std::filesystem::path path;
    HANDLE handle;
};

// CREATE_NEW makes the name ours alone. No sharing: nobody opens it while
// it is written.
std::expected<TemporaryFile, std::string> create_temporary_beside(const std::filesystem::path& target) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD error = ERROR_FILE_EXISTS;
    const auto made =
        make_temporary_beside(target, ::GetCurrentProcessId(), [&](const std::filesystem::path& candidate) {
            handle = ::CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
            if (handle != INVALID_HANDLE_VALUE) return NameTry::made;
            const DWORD last = ::GetLastError();
            if (last == ERROR_FILE_EXISTS || last == ERROR_ALREADY_EXISTS) return NameTry::taken;
            error = last;
            return NameTry::failed;
        });
    if (!made) return os_error(error);
    return TemporaryFile{*made, handle};
}

// Replacing goes through a rename, which the read-only attribute does not
// stop, so a file the user marked read-only is refused here. The open for
// writing asks the rest: the file's permissions, and whether another program
// holds it shut. A folder is only ever moved aside, never written (and its
// read-only attribute only tells Explorer to look for a custom icon).
std::expected<void, std::string> check_writable(const std::filesystem::path& path, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {};
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return os_error(ERROR_ACCESS_DENIED);
    const std::shared_lock looking(open_handles());
    Handle handle(::CreateFileW(path.c_str(), FILE_WRITE_DATA, share_all, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!handle.valid()) return os_error(::GetLastError());
    return {};
}

// Other programs (another copy of this one, a virus scanner, the search
// indexer) hold a file for a moment too: the rename is tried again for up to
// three seconds before that counts as a refusal. (Under wine, where the
// tests run, a file that nothing holds any more is now and then refused for
// up to about 1.6 s.)
bool replace_by_rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    constexpr DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    const std::unique_lock no_own_handles(open_handles());
    std::chrono::milliseconds pause{1};
    std::chrono::milliseconds waited{0};
    for (;;) {
        if (::MoveFileExW(from.c_str(), to.c_str(), flags)) return true;
        const DWORD error = ::GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || waited >= std::chrono::seconds(3))
            return false;
        std::this_thread::sleep_for(pause);
        waited += pause;
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
}

} // namespace

FileRead read_data_file(const std::filesystem::path& path, std::size_t size_limit) {
    FileRead result;
    const std::shared_lock reading(open_handles());
    Handle handle(open_existing(path, GENERIC_READ));
    if (!handle.valid()) {
        const DWORD error = ::GetLastError();
        if (is_missing(error)) return result;
        result.state = ReadState::failed;
        result.error = os_error_text(error);
        return result;
    }
    // A pipe or a device (NUL, CON, a serial port) would block a read or
    // never end; only files on a disk are read.
    if (::GetFileType(handle.get()) != FILE_TYPE_DISK) {
        result.state = ReadState::unusable;
        result.error = "not a regular file";
        return result;
    }
    const auto facts = facts_of(handle.get());
    if (!facts) {
        result.state = ReadState::failed;
        result.error = os_error_text(facts.error());
        return result;
    }
    if ((facts->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        result.state = ReadState::unusable;
        result.error = "not a regular file";
        return result;
    }
    const auto too_large = [&] {
        result.state = ReadState::unusable;
        result.error = "larger than " + std::to_string(size_limit) + " bytes";
        return result;
    };
    if (facts->stamp.size > size_limit) return too_large();
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(facts->stamp.size));
    char buffer[64 * 1024];
    for (;;) {
        // The file may grow while it is read: one byte past the limit is
        // enough to know it is too large.
        const std::size_t room = size_limit - bytes.size();
        const std::size_t wanted = room < sizeof buffer ? room + 1 : sizeof buffer;
        DWORD count = 0;
        if (!::ReadFile(handle.get(), buffer, static_cast<DWORD>(wanted), &count, nullptr)) {
            result.state = ReadState::failed;
            result.error = os_error_text(::GetLastError());
            return result;
        }
        if (count == 0) break;
        bytes.append(buffer, count);
        if (bytes.size() > size_limit) return too_large();
    }
    result.state = ReadState::read;
    result.bytes = std::move(bytes);
    result.stamp = facts->stamp;
    return result;
}

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
    const std::shared_lock looking(open_handles());
    Handle handle(open_existing(path, FILE_READ_ATTRIBUTES));
    if (!handle.valid()) return std::nullopt;
    const auto facts = facts_of(handle.get());
    if (!facts) return std::nullopt;
    return facts->stamp;
}

std::expected<void, std::string> check_writable(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return {};
    return check_writable(path, attributes);
}

std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
    const DWORD old_attributes = ::GetFileAttributesW(path.c_str());
    const bool replacing = old_attributes != INVALID_FILE_ATTRIBUTES;
    if (replacing) {
        if (auto writable = check_writable(path, old_attributes); !writable) return writable;
    }

    auto temporary = create_temporary_beside(path);
    if (!temporary) return std::unexpected(temporary.error());
    Handle handle(temporary->handle);
    // A temporary file that cannot be removed is named in the error; the
    // next update of the file clears it (remove_stale_temporaries).
    const auto fail = [&](DWORD error) {
        if (handle.valid()) handle.close();
        std::string text = os_error_text(error);
        if (!::DeleteFileW(temporary->path.c_str())) {
            text += "; left behind: ";
            text += utf8_from_path(temporary->path);
            text += ": ";
            text += os_error_text(::GetLastError());
        }
        return std::unexpected(std::move(text));
    };

    const DWORD attributes = replacing ? old_attributes & kept_attributes : 0;
    if (attributes != 0 && !set_attributes(handle.get(), attributes)) return fail(::GetLastError());
    if (!write_all(handle.get(), bytes)) return fail(::GetLastError());
    if (!::FlushFileBuffers(handle.get())) return fail(::GetLastError());
    if (!handle.close()) return fail(::GetLastError());
    // One rename that replaces the old file or leaves it as it was; write
    // through returns only once the rename is on the disk, which is what
    // flushing the folder does on POSIX systems.
    if (!replace_by_rename(temporary->path, path)) return fail(::GetLastError());
    return {};
}

std::expected<std::filesystem::path, std::string> rename_aside(const std::filesystem::path& path,
                                                               std::string_view suffix) {
    DWORD error = ERROR_ALREADY_EXISTS; // every name taken
    const auto moved = move_to_free_name_aside(path, suffix, [&](const std::filesystem::path& candidate) {
        // Without MOVEFILE_REPLACE_EXISTING a taken name fails the rename
        // itself, so no file can appear there between a check and the move.
        if (::MoveFileExW(path.c_str(), candidate.c_str(), MOVEFILE_WRITE_THROUGH)) return NameTry::made;
        error = ::GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return NameTry::failed;
        // A missing file may be reported as a taken name: say what is wrong.
        if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
            error = ERROR_ALREADY_EXISTS;
            return NameTry::taken;
        }
        error = ::GetLastError();
        return NameTry::failed;
    });
    if (moved) return *moved;
    return os_error(error);
}

std::expected<bool, std::string> make_folder_private(const std::filesystem::path& folder) {
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return std::unexpected(utf8_from_path(folder) + ": " + os_error_text(::GetLastError()));
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return std::unexpected(utf8_from_path(folder) + " is a link, not a folder of its own");
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return std::unexpected(utf8_from_path(folder) + ": " + os_error_text(ERROR_DIRECTORY));
    return false;
}

std::expected<void, std::string> create_private_folders(const std::filesystem::path& folder) {
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {};
        return std::unexpected(utf8_from_path(folder) + ": " + os_error_text(ERROR_DIRECTORY));
    }
    const std::filesystem::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        if (auto made = create_private_folders(parent); !made) return made;
    }
    // Another copy of the program may make it at the same moment.
    if (!::CreateDirectoryW(folder.c_str(), nullptr)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_ALREADY_EXISTS)
            return std::unexpected(utf8_from_path(folder) + ": " + os_error_text(error));
    }
    return {};
}

// LockFileEx locks belong to the handle, like flock's to the descriptor: two
// handles exclude each other even within one process, and closing one does
// not drop the lock held through another.
std::expected<FileLock, std::string> lock_file(const std::filesystem::path& lock_path) {
    const HANDLE handle = ::CreateFileW(lock_path.c_str(), GENERIC_READ | GENERIC_WRITE, share_all, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return os_error(::GetLastError());
    FileLock lock(reinterpret_cast<std::intptr_t>(handle));
    // The whole range any file can have; waits until it is free.
    OVERLAPPED range{};
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &range))
        return os_error(::GetLastError());
    return lock;
}

void FileLock::release() {
    if (m_handle == -1) return;
    const auto handle = reinterpret_cast<HANDLE>(m_handle);
    // Closing drops the lock too, but the system may take its time over a
    // lock left to the close; another copy waiting for it need not.
    OVERLAPPED range{};
    ::UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &range);
    ::CloseHandle(handle);
    m_handle = -1;
}

} // namespace kavri
