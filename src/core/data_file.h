// One data file's read-modify-write, safe against a second copy of the
// program, a crash and a file that cannot be used: the change is made under
// a lock that every writer takes, what earlier crashed writes left is cleared
// first, and an unusable file is kept beside itself instead of replaced.
#pragma once

#include "platform/files/file_io.h"

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kavri {

/// A change in progress: the lock is held and the file has been read.
struct DataFileUpdate {
    std::filesystem::path path;
    FileLock lock;
    FileRead stored; // never ReadState::failed
};

/// Removes what interrupted writes of `target` left behind: regular files
/// of exactly write_file_atomic's temporary naming, nothing else. Only safe
/// while holding the target's lock, which every writer of it holds. Returns
/// how many were removed; a file that cannot be removed is logged and left.
std::size_t remove_stale_temporaries(const std::filesystem::path& target);

/// Takes the file's lock (".<name>.lock" beside it), removes stale
/// temporaries of its own naming and reads the file. A read the system
/// refused fails here with its text: nothing may be replaced on the
/// strength of a file that could not be seen.
std::expected<DataFileUpdate, std::string> begin_data_file_update(const std::filesystem::path& path);

/// Writes `text` as the file's whole new content. When the stored file was
/// unusable (as read, or because its text did not parse) it is first kept
/// beside itself as "<name>.unreadable-<local time>", and once the new
/// content is written that is told (report_kept_data_file); a file that may not be
/// written is then refused as a whole, and when the write fails the kept file
/// goes back to its name.
std::expected<void, std::string> finish_data_file_update(DataFileUpdate& update, std::string_view text,
                                                         bool stored_is_unusable);

/// Why a file read as `stored` cannot be used (its state is unusable, or its
/// text gave no usable data).
std::string unusable_reason(const FileRead& stored);

/// A text that changes with each version of the file at `path`, for telling
/// of a problem once per version.
std::string file_version_text(const std::filesystem::path& path);

} // namespace kavri
