// A fresh home folder on disk for one test: HOME points at it, USERPROFILE
// is unset, and both come back as they were when the test ends.
#pragma once

#include "platform/files/environment.h"
#include "platform/files/utf8_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace kavri::testing {

#if defined(_WIN32)
/// The UTF-16 text that `text` spells, where an encoded surrogate (the
/// three bytes ED A0..BF xx, ill-formed as UTF-8) stands for that surrogate
/// alone: how tests give the system a name or a value that is not valid
/// Unicode. Anything else ill-formed becomes U+FFFD.
inline std::wstring wide_from_wtf8(std::string_view text) {
    std::wstring wide;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool whole = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            whole = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (!whole) {
            wide.push_back(L'\xFFFD');
            ++i;
            continue;
        }
        if (code > 0xFFFF) {
            wide.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            wide.push_back(static_cast<wchar_t>(code));
        }
        i += length;
    }
    return wide;
}

inline void set_variable(const char* name, const std::optional<std::string>& value) {
    ::SetEnvironmentVariableW(wide_from_wtf8(name).c_str(), value ? wide_from_wtf8(*value).c_str() : nullptr);
}

/// What the file layer reports when the system refuses with `error`: the
/// system's own message, as FormatMessageW gives it, and the number.
inline std::string os_error_text(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer, length);
    ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    return utf8_from_path(std::filesystem::path(text)) + " (os error " + std::to_string(error) + ")";
}
#else
inline void set_variable(const char* name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}
#endif

/// The Windows error numbers the tests expect, named on every platform so a
/// test can give the POSIX text and the Windows number side by side.
namespace windows_error {
inline constexpr unsigned long file_not_found = 2;
inline constexpr unsigned long path_not_found = 3;
inline constexpr unsigned long access_denied = 5;
inline constexpr unsigned long sharing_violation = 32;
inline constexpr unsigned long not_a_directory = 267; // ERROR_DIRECTORY
#if defined(_WIN32)
static_assert(file_not_found == ERROR_FILE_NOT_FOUND && path_not_found == ERROR_PATH_NOT_FOUND &&
              access_denied == ERROR_ACCESS_DENIED && sharing_violation == ERROR_SHARING_VIOLATION &&
              not_a_directory == ERROR_DIRECTORY);
#endif
} // namespace windows_error

/// The text for a refusal that POSIX systems word as `posix_text` and
/// Windows reports as `windows_error`.
inline std::string os_error_text([[maybe_unused]] std::string_view posix_text,
                                 [[maybe_unused]] unsigned long windows_error) {
#if defined(_WIN32)
    return os_error_text(static_cast<DWORD>(windows_error));
#else
    return std::string(posix_text);
#endif
}

/// A file the user made read-only: without any write permission bit on
/// POSIX systems (mode 0444), with the read-only attribute on Windows.
inline void make_read_only(const std::filesystem::path& path) {
#if defined(_WIN32)
    EXPECT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
#else
    EXPECT_EQ(::chmod(path.c_str(), 0444), 0);
#endif
}

/// The separator the system puts between folder and name when paths are
/// joined: what the program writes after a home folder, for one.
inline const std::string separator(1, static_cast<char>(std::filesystem::path::preferred_separator));

class saved_variable {
public:
    explicit saved_variable(const char* name) : name_(name), value_(environment_variable(name)) {}
    saved_variable(const saved_variable&) = delete;
    saved_variable& operator=(const saved_variable&) = delete;
    ~saved_variable() { set_variable(name_, value_); }

private:
    const char* name_;
    std::optional<std::string> value_;
};

class scratch_home {
public:
    scratch_home() {
#if defined(_WIN32)
        std::random_device random;
        for (int attempt = 0; root_.empty(); ++attempt) {
            if (attempt == 100) throw std::runtime_error("cannot make a scratch folder");
            const auto candidate =
                std::filesystem::temp_directory_path() / ("kavri-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate)) root_ = candidate;
        }
#else
        std::string pattern = (std::filesystem::temp_directory_path() / "kavri-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
#endif
        set_variable("HOME", utf8_from_path(root_));
        set_variable("USERPROFILE", std::nullopt);
    }
    scratch_home(const scratch_home&) = delete;
    scratch_home& operator=(const scratch_home&) = delete;
    ~scratch_home() {
        // Tests make files read-only; give everything back its write bit so
        // the folder can go.
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(root_, error);
             it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
        }
        std::filesystem::remove_all(root_, error);
    }

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path data_dir() const { return root_ / ".kavri"; }

    void write(const std::filesystem::path& path, std::string_view bytes) const {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    void write_data(const char* name, std::string_view bytes) const { write(data_dir() / name, bytes); }

    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    std::string read_data(const char* name) const { return read(data_dir() / name); }

    /// The data folder's names, without the lock files that every save
    /// leaves beside the data files it changed.
    std::vector<std::string> data_dir_names() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(data_dir(), error)) {
            const std::string name = utf8_from_path(entry.path().filename());
            if (name != ".settings.json.lock" && name != ".snippets.json.lock") names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    /// What the files kept aside from `name` hold, whatever their time stamp;
    /// any other name beside `name` fails the test.
    std::vector<std::string> kept_contents(const std::string& name) const {
        const std::regex kept_name(std::regex_replace(name, std::regex(R"(\.)"), R"(\.)") +
                                   R"(\.unreadable-[0-9]{8}-[0-9]{6}(-[0-9]+)?)");
        std::vector<std::string> contents;
        for (const auto& other : data_dir_names()) {
            if (other == name) continue;
            EXPECT_TRUE(std::regex_match(other, kept_name)) << other;
            contents.push_back(read(data_dir() / other));
        }
        return contents;
    }

private:
    saved_variable home_{"HOME"};
    saved_variable userprofile_{"USERPROFILE"};
    std::filesystem::path root_;
};

} // namespace kavri::testing
