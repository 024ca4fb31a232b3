// Whole-file reads and crash-safe whole-file replacement. The calls into the
// operating system are made by the file layer of the platform the program is
// built for (posix/ today), behind these declarations.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace kavri {

/// The file's bytes, or the operating system's error text.
std::expected<std::string, std::string> read_file(const std::filesystem::path& path);

/// Replaces the file's content atomically: a temporary file in the same
/// folder is written, flushed to disk and renamed over the target, so a crash
/// or a full disk leaves either the old or the new content, never a mix. A
/// target without any write permission bit is refused as read-only. On
/// failure the old file is untouched and the error is the system's text.
std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path,
                                                   std::string_view bytes);

/// Fails with the system's error text when an existing file may not be
/// replaced: it has no write permission bit at all, or this process may not
/// write it. A missing file passes.
std::expected<void, std::string> check_writable(const std::filesystem::path& path);

/// Renames the file to its own name followed by the suffix (and "-2", "-3"...
/// when that name is taken), never replacing another file. Returns the new path.
std::expected<std::filesystem::path, std::string> rename_aside(const std::filesystem::path& path,
                                                               std::string_view suffix);

} // namespace kavri
