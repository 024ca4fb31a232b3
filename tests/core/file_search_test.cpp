#include "core/file_search.h"

#include "platform/files/utf8_path.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winioctl.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/inotify.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace kavri {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;
using testing::UnorderedElementsAreArray;

// A fresh folder under the system's temporary folder, removed afterwards.
// Its text has forward slashes on every system, which Windows takes too; the
// paths found below it keep them (backslashed folders have their own test).
class temp_folder {
public:
    temp_folder() {
#if defined(_WIN32)
        std::random_device random;
        for (int attempt = 0; path_.empty(); ++attempt) {
            if (attempt == 100) throw std::runtime_error("cannot make a temporary folder");
            const fs::path candidate = fs::temp_directory_path() / ("kavri-search-" + std::to_string(random()));
            if (fs::create_directory(candidate)) path_ = candidate;
        }
#else
        std::string pattern = (fs::temp_directory_path() / "kavri-search-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw fs::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
        path_ = pattern;
#endif
        text_ = utf8_from_path(path_);
        std::replace(text_.begin(), text_.end(), '\\', '/');
    }
    ~temp_folder() {
        std::error_code error;
        // Restore access first so that the removal can reach everything.
        for (auto it = fs::recursive_directory_iterator(path_, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_directory(error) && !it->is_symlink(error))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
        }
        fs::remove_all(path_, error);
    }
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    const fs::path& path() const { return path_; }
    const std::string& text() const { return text_; }
    std::string operator/(std::string_view relative) const { return text_ + "/" + std::string(relative); }

private:
    fs::path path_;
    std::string text_;
};

// Entries relative to `root`: "name/" makes a folder, "name -> target" a
// link to target, anything else an empty file. Parents are made as needed.
void make_tree(const fs::path& root, const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        if (const auto arrow = entry.find(" -> "); arrow != std::string::npos) {
            const fs::path link = root / path_from_utf8(entry.substr(0, arrow));
            fs::create_directories(link.parent_path());
            fs::create_symlink(path_from_utf8(entry.substr(arrow + 4)), link);
        } else if (entry.ends_with('/')) {
            fs::create_directories(root / path_from_utf8(entry));
        } else {
            const fs::path file = root / path_from_utf8(entry);
            fs::create_directories(file.parent_path());
            std::ofstream{file};
        }
    }
}

std::vector<std::string> prefixed(const std::string& prefix, const std::vector<std::string>& relatives) {
    std::vector<std::string> paths;
    for (const std::string& relative : relatives) paths.push_back(prefix + relative);
    return paths;
}

TEST(file_search, matches_names_of_files_and_folders_without_regard_to_case) {
    temp_folder temp;
    make_tree(temp.path(), {
                               "annual report.docx", "REPORTS/q1.txt", "REPORTS/summary/", "report.txt",
                               "my report .txt", "notes.txt",
                               "\xC3\x89T\xC3\x89 2024.txt",         // ÉTÉ 2024.txt
                               "\xE2\x84\xAA"
                               "elvin.dat",             // KELVIN SIGN + "elvin"
                               "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82.pdf", // Отчёт.pdf
                           });
    const std::string root = temp.text();
    struct example {
        std::string query;
        std::vector<std::string> found;
    };
    const example examples[] = {
        {"Report", {"annual report.docx", "REPORTS", "report.txt", "my report .txt"}},
        {"REPORT", {"annual report.docx", "REPORTS", "report.txt", "my report .txt"}},
        // Trailing and leading spaces are part of the needle.
        {"report ", {"my report .txt"}},
        {" report", {"annual report.docx", "my report .txt"}},
        // A matching folder's contents are still searched.
        {"q1", {"REPORTS/q1.txt"}},
        {"Summary", {"REPORTS/summary"}},
        {".TXT", {"REPORTS/q1.txt", "report.txt", "my report .txt", "notes.txt", "\xC3\x89T\xC3\x89 2024.txt"}},
        // Full Unicode lower-casing on both sides.
        {"\xC3\xA9t\xC3\xA9", {"\xC3\x89T\xC3\x89 2024.txt"}},
        {"\xC3\x89t\xC3\xA9 2", {"\xC3\x89T\xC3\x89 2024.txt"}},
        {"kelvin",
         {"\xE2\x84\xAA"
          "elvin.dat"}},
        {"\xD0\x9E\xD0\xA2\xD0\xA7", {"\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82.pdf"}}, // ОТЧ
        {"nothing like it", {}},
    };
    for (const auto& [query, found] : examples) {
        EXPECT_THAT(search_files(query, {root}), UnorderedElementsAreArray(prefixed(root + "/", found))) << query;
    }
}

TEST(file_search, matches_names_folded_for_width_case_and_kana) {
    temp_folder temp;
    make_tree(temp.path(),
              {
                  "\u30E1\u30E2.txt",                   // メモ.txt
                  "\uFF76\uFF9E\uFF72\uFF84\uFF9E/",     // ｶﾞｲﾄﾞ/ (half width)
                  "\uFF26\uFF49\uFF52\uFF45\uFF46\uFF4F\uFF58 \u8A2D\u5B9A.ini", // Ｆｉｒｅｆｏｘ 設定.ini
                  "\u3060\u3093\u3054.txt", // だんご.txt
                  "\u3392 units.txt", // ㎒ units.txt
              });
    const std::string root = temp.text();
    const std::string memo = "\u30E1\u30E2.txt";
    const std::string guide = "\uFF76\uFF9E\uFF72\uFF84\uFF9E";
    const std::string firefox = "\uFF26\uFF49\uFF52\uFF45\uFF46\uFF4F\uFF58 \u8A2D\u5B9A.ini";
    struct example {
        std::string query;
        std::vector<std::string> found;
    };
    const example examples[] = {
        {"\u3081\u3082", {memo}}, // めも
        {"\uFF92\uFF93", {memo}}, // ﾒﾓ
        {"\u30AC\u30A4\u30C9", {guide}}, // ガイド
        {"\u304C\u3044", {guide}}, // がい
        {"firefox", {firefox}},
        {"FIREFOX \u8A2D", {firefox}},
        {"mhz", {"\u3392 units.txt"}},
        // Voiced and plain kana stay apart: た finds no だんご.
        {"\u305F\u3093", {}},
        {"\u30C0\u30F3", {"\u3060\u3093\u3054.txt"}}, // ダン
        // No gaps in file names.
        {"mm.txt", {}},
    };
    for (const auto& [query, found] : examples) {
        EXPECT_THAT(search_files(query, {root}), UnorderedElementsAreArray(prefixed(root + "/", found))) << query;
    }
}

// Watches one folder for being opened, to show whether a search reads it.
// Only Linux tells of opens; elsewhere the watch is not available.
class open_watch {
public:
    explicit open_watch(const fs::path& folder) {
#if defined(__linux__)
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
#else
        (void)folder;
#endif
    }
    ~open_watch() {
#if defined(__linux__)
        if (fd_ >= 0) close(fd_);
#endif
    }
    open_watch(const open_watch&) = delete;
    open_watch& operator=(const open_watch&) = delete;

    bool available() const { return fd_ >= 0; }
    // True when the folder was opened since the last call.
    bool opened() {
        bool any = false;
#if defined(__linux__)
        char buffer[4096];
        while (read(fd_, buffer, sizeof buffer) > 0) any = true;
#endif
        return any;
    }

private:
    int fd_ = -1;
};

TEST(file_search, blank_query_returns_nothing_without_reading_the_folders) {
    temp_folder temp;
    // Names that a walk with the blank text as needle would match.
    make_tree(temp.path(), {"with space", "with\ttab", "ideographic\xE3\x80\x80space", "folder/"});
    const std::string root = temp.text();
    open_watch watch(temp.path());
    if (!watch.available()) GTEST_SKIP() << "needs inotify to see whether the folder is read";

    // The watch itself works: a real search opens the folder.
    EXPECT_THAT(search_files("with", {root}), UnorderedElementsAre(root + "/with space", root + "/with\ttab"));
    EXPECT_TRUE(watch.opened());

    for (const char* query : {"", " ", "   ", "\t", "\t \n", "\xE3\x80\x80", " \xE3\x80\x80\t", "\xC2\xA0"}) {
        EXPECT_THAT(search_files(query, {root}), IsEmpty()) << testing::PrintToString(query);
        EXPECT_FALSE(watch.opened()) << testing::PrintToString(query);
    }
}

TEST(file_search, stops_at_five_hundred_and_visits_no_later_folder) {
    temp_folder temp;
    std::vector<std::string> entries;
    for (int i = 0; i < 600; ++i) entries.push_back("many/match " + std::to_string(i));
    for (int i = 0; i < 300; ++i) entries.push_back("first/match " + std::to_string(i));
    for (int i = 0; i < 300; ++i) entries.push_back("second/match " + std::to_string(i));
    entries.push_back("later/match late");
    entries.push_back("few/match few");
    make_tree(temp.path(), entries);
    const std::string many = temp / "many";
    const std::string first = temp / "first";
    const std::string second = temp / "second";
    const std::string later = temp / "later";
    const std::string few = temp / "few";
    open_watch later_watch(later);

    const auto count_under = [](const std::vector<std::string>& paths, const std::string& folder) {
        return std::count_if(paths.begin(), paths.end(),
                             [&](const std::string& path) { return path.starts_with(folder + "/"); });
    };

    const std::vector<std::string> from_many = search_files("MATCH", {many, later});
    EXPECT_EQ(from_many.size(), 500u);
    EXPECT_EQ(count_under(from_many, many), 500);
    EXPECT_EQ(std::set(from_many.begin(), from_many.end()).size(), 500u);
    if (later_watch.available()) {
        EXPECT_FALSE(later_watch.opened());
    }

    // The 500th is found in the second folder; the one after is not visited.
    const std::vector<std::string> across = search_files("match", {few, first, second, later});
    EXPECT_EQ(across.size(), 500u);
    EXPECT_EQ(across.front(), few + "/match few");
    EXPECT_EQ(count_under(across, first), 300);
    EXPECT_EQ(count_under(across, second), 199);
    EXPECT_EQ(count_under(across, later), 0);
    if (later_watch.available()) {
        EXPECT_FALSE(later_watch.opened());
    }

    // Under the limit every folder is searched.
    EXPECT_THAT(search_files("match", {few, later}), ElementsAre(few + "/match few", later + "/match late"));
}

TEST(file_search, builds_paths_from_the_folder_as_stored) {
    temp_folder temp;
    make_tree(temp.path(), {"docs/sub/report.txt", " spaced/report.txt", "~/report.txt", "plain.txt"});
    const fs::path previous = fs::current_path();
    fs::current_path(temp.path());
    struct example {
        std::string folder;
        std::string query;
        std::vector<std::string> found;
    };
    const std::string absolute = temp / "docs";
    const example examples[] = {
        {absolute, "report", {absolute + "/sub/report.txt"}},
        // A trailing separator is not doubled.
        {absolute + "/", "report", {absolute + "/sub/report.txt"}},
        {absolute + "/", "docs", {absolute + "/"}},
        {absolute + "//", "report", {absolute + "//sub/report.txt"}},
        // Relative folders start at the working folder and stay relative.
        {"docs", "report", {"docs/sub/report.txt"}},
        {"./docs/", "report", {"./docs/sub/report.txt"}},
        {"docs/./sub", "REPORT", {"docs/./sub/report.txt"}},
        {".", "plain", {"./plain.txt"}},
        // No trimming and no tilde expansion: these name real folders here.
        {" spaced", "report", {" spaced/report.txt"}},
        {"~", "report", {"~/report.txt"}},
        // The starting folder comes first and matches by its own name.
        {"docs", "o", {"docs", "docs/sub/report.txt"}},
        {"docs/.", "docs", {"docs/."}},
        {"docs/sub/..", "sub", {"docs/sub/..", "docs/sub/../sub"}},
        {"docs/sub/..", "/..", {"docs/sub/.."}},
        {".", ".", {".", "./plain.txt", "./docs/sub/report.txt", "./ spaced/report.txt", "./~/report.txt"}},
#if defined(_WIN32)
        // Backslashes are Windows' own separators: kept, and used below.
        {"docs\\sub", "report", {"docs\\sub\\report.txt"}},
        {"docs\\sub\\", "report", {"docs\\sub\\report.txt"}},
        {"docs\\sub/", "report", {"docs\\sub/report.txt"}},
        {"docs\\sub", "sub", {"docs\\sub"}},
        {"docs\\sub", "docs", {}},
        {"docs\\sub\\.", "sub", {"docs\\sub\\."}},
        {".\\docs", "report", {".\\docs\\sub\\report.txt"}},
#endif
    };
    for (const auto& [folder, query, written_found] : examples) {
        std::vector<std::string> found = written_found;
#if defined(_WIN32)
        // A folder without any forward slash is walked with backslashes.
        if (folder.find('/') == std::string::npos) {
            for (std::string& path : found) std::replace(path.begin(), path.end(), '/', '\\');
        }
#endif
        const std::vector<std::string> paths = search_files(query, {folder});
        EXPECT_THAT(paths, UnorderedElementsAreArray(found)) << '"' << folder << "\" " << query;
        if (!found.empty() && !paths.empty() && found.front() == folder) {
            EXPECT_EQ(paths.front(), folder);
        }
    }
    fs::current_path(previous);
}

TEST(file_search, skips_folders_that_are_not_there) {
    temp_folder temp;
    const std::string real = temp / "real";
#if defined(_WIN32)
    // Links take a privilege there; and Windows drops a name's trailing
    // spaces, so "real " is the folder "real".
    make_tree(temp.path(), {"report file", "real/report.txt"});
    const std::vector<std::string> unusable = {temp / "report file", temp / "missing", std::string(), " " + real,
                                               temp / "real/report.txt/"};
#else
    make_tree(temp.path(), {"report file", "real/report.txt", "broken -> nowhere", "file link -> report file"});
    const std::vector<std::string> unusable = {temp / "report file", temp / "missing",         std::string(),
                                               temp / "broken",      temp / "file link",       " " + real,
                                               real + " ",           temp / "real/report.txt/"};
#endif
    const char* const query = "report";
    for (const std::string& folder : unusable) {
        EXPECT_THAT(search_files(query, {folder}), IsEmpty()) << '"' << folder << '"';
        // A folder that cannot be used does not stop the ones after it.
        EXPECT_THAT(search_files(query, {folder, real}), ElementsAre(real + "/report.txt")) << '"' << folder << '"';
    }
}

#if !defined(_WIN32)
TEST(file_search, links_are_matched_but_not_entered_unless_they_are_the_starting_folder) {
    temp_folder temp;
    make_tree(temp.path(), {
                               "target/inside match.txt",
                               "tree/own match.txt",
                               "tree/match link -> ../target",
                               "tree/loop match -> .",
                               "tree/dangling match -> ../nowhere",
                               "start link -> target",
                           });
    const std::string tree = temp / "tree";
    EXPECT_THAT(search_files("match", {tree}),
                UnorderedElementsAre(tree + "/own match.txt", tree + "/match link", tree + "/loop match",
                                     tree + "/dangling match"));

    // A starting folder that is a link is entered, under the link's own path.
    const std::string start_link = temp / "start link";
    EXPECT_THAT(search_files("match", {start_link}), ElementsAre(start_link + "/inside match.txt"));
    EXPECT_THAT(search_files("START", {start_link}), ElementsAre(start_link));
}
#else
// Under wine: runs a program of the host (ln, rm) on host paths, and waits
// until `done` says it has had its effect: wine gives no handle to wait on.
// Wine splits the command line the Windows way, so arguments are in double
// quotes (which no Windows path holds).
using host_path_of = char*(__cdecl*)(const wchar_t*);

host_path_of wine_host_path() {
    return reinterpret_cast<host_path_of>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
}

std::string host_path(const fs::path& path) {
    char* name = wine_host_path()(fs::absolute(path).c_str());
    std::string text = name != nullptr ? name : "";
    ::HeapFree(::GetProcessHeap(), 0, name);
    return text;
}

template <typename Done>
bool run_on_host(const wchar_t* program, std::string command, Done done) {
    std::wstring line = path_from_utf8(command).native();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    for (int waited_ms = 0; waited_ms < 10000; waited_ms += 20) {
        if (done()) return true;
        ::Sleep(20);
    }
    return done();
}

bool is_reparse_point(const fs::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A link to a folder, removed again when it goes (before the tree, so that
// removing the tree never follows it): a junction, which Windows makes
// without any privilege; under wine, which makes no reparse points, a
// symbolic link made by the host's ln, which wine lists as a reparse point.
class folder_link {
public:
    folder_link(const fs::path& link, const fs::path& target) : link_(link) {
        made_ = make_junction(target) ||
                (wine_host_path() != nullptr &&
                 run_on_host(L"Z:\\bin\\ln", "ln -s \"" + host_path(target) + "\" \"" + host_path(link) + "\"",
                             [&] { return is_reparse_point(link_); }));
        host_link_ = made_ && !junction_;
    }
    ~folder_link() {
        if (junction_) {
            ::RemoveDirectoryW(link_.c_str());
        } else if (host_link_) {
            const std::string host_link = host_path(link_);
            run_on_host(L"Z:\\bin\\rm", "rm \"" + host_link + "\"",
                        [&] { return ::GetFileAttributesW(link_.c_str()) == INVALID_FILE_ATTRIBUTES; });
        }
    }
    folder_link(const folder_link&) = delete;
    folder_link& operator=(const folder_link&) = delete;
    bool made() const { return made_; }

private:
    // The mount point layout: tag, data length, reserved; then the offsets
    // and lengths of the substitute and print names, and the names.
    bool make_junction(const fs::path& target) {
        if (!::CreateDirectoryW(link_.c_str(), nullptr)) return false;
        const HANDLE handle = ::CreateFileW(link_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        const std::wstring substitute = L"\\??\\" + fs::absolute(target).native();
        const auto name_bytes = static_cast<USHORT>(substitute.size() * sizeof(wchar_t));
        std::vector<unsigned char> buffer(8 + 8 + name_bytes + 2 * sizeof(wchar_t), 0);
        const ULONG tag = IO_REPARSE_TAG_MOUNT_POINT;
        const auto data_length = static_cast<USHORT>(buffer.size() - 8);
        const USHORT fields[4] = {0, name_bytes, static_cast<USHORT>(name_bytes + sizeof(wchar_t)), 0};
        std::memcpy(buffer.data(), &tag, 4);
        std::memcpy(buffer.data() + 4, &data_length, 2);
        std::memcpy(buffer.data() + 8, fields, sizeof fields);
        std::memcpy(buffer.data() + 16, substitute.data(), name_bytes);
        DWORD returned = 0;
        junction_ = handle != INVALID_HANDLE_VALUE &&
                    ::DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                                      static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
        if (!junction_) ::RemoveDirectoryW(link_.c_str());
        return junction_;
    }

    fs::path link_;
    bool junction_ = false;
    bool host_link_ = false;
    bool made_ = false;
};

TEST(file_search, links_are_matched_but_not_entered_unless_they_are_the_starting_folder) {
    temp_folder temp;
    make_tree(temp.path(), {"target/inside match.txt", "tree/own match.txt"});
    const folder_link match_link(temp.path() / "tree" / "match link", temp.path() / "target");
    const folder_link loop(temp.path() / "tree" / "loop match", temp.path() / "tree");
    const folder_link start(temp.path() / "start link", temp.path() / "target");
    if (!match_link.made() || !loop.made() || !start.made()) GTEST_SKIP() << "no way to make a folder link here";

    const std::string tree = temp / "tree";
    EXPECT_THAT(search_files("match", {tree}),
                UnorderedElementsAre(tree + "/own match.txt", tree + "/match link", tree + "/loop match"));

    // A starting folder that is a link is entered, under the link's own path.
    const std::string start_link = temp / "start link";
    EXPECT_THAT(search_files("match", {start_link}), ElementsAre(start_link + "/inside match.txt"));
    EXPECT_THAT(search_files("START", {start_link}), ElementsAre(start_link));
}
#endif

#if !defined(_WIN32)
TEST(file_search, leaves_out_names_that_are_not_utf8_but_looks_below_them) {
    temp_folder temp;
    std::vector<std::string> entries;
    for (int i = 0; i < 494; ++i) entries.push_back("first/match " + std::to_string(i));
    for (int i = 0; i < 10; ++i) entries.push_back("first/match latin1 \xE9 " + std::to_string(i));
    entries.push_back("first/bad folder \xFF match/match inside.txt");
    entries.push_back("first/bad folder \xFF match/match bad \xFF");
    entries.push_back("first/sub/match deeper \xC0\xAF");
    entries.push_back("first/sub/match fine");
    entries.push_back("second/match after");
    make_tree(temp.path(), entries);
    const std::string first = temp / "first";
    const std::string second = temp / "second";

    const std::vector<std::string> paths = search_files("match", {first, second});
    // 494 + "sub/match fine" + the valid name below the bad folder + "second/match after";
    // the bad names themselves are neither rows nor counted.
    EXPECT_EQ(paths.size(), 497u);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), first + "/sub/match fine"), 1);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), first + "/bad folder \xFF match/match inside.txt"), 1);
    EXPECT_EQ(paths.back(), second + "/match after");
    for (const std::string& path : paths) {
        const std::string name = path.substr(path.rfind('/') + 1);
        EXPECT_EQ(name.find_first_of("\xE9\xFF\xC0"), std::string::npos) << path;
    }
}
#else
// NTFS keeps names that are not valid UTF-16 (an unpaired surrogate); no
// text names them, so they are left out like ill-formed names on POSIX.
TEST(file_search, leaves_out_names_that_are_not_unicode_but_looks_below_them) {
    temp_folder temp;
    std::vector<std::string> entries;
    for (int i = 0; i < 498; ++i) entries.push_back("first/match " + std::to_string(i));
    entries.push_back("first/sub/match fine");
    entries.push_back("second/match after");
    make_tree(temp.path(), entries);
    const std::wstring lone_surrogate(1, wchar_t(0xD800));
    const fs::path bad_file = temp.path() / "first" / (L"match bad " + lone_surrogate);
    const fs::path bad_folder = temp.path() / "first" / (L"bad folder " + lone_surrogate);
    const HANDLE file = ::CreateFileW(bad_file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) GTEST_SKIP() << "this file system does not keep such names (wine does not)";
    ::CloseHandle(file);
    ASSERT_TRUE(::CreateDirectoryW(bad_folder.c_str(), nullptr));
    make_tree(bad_folder, {"match inside.txt"});
    const std::string first = temp / "first";
    const std::string second = temp / "second";

    const std::vector<std::string> paths = search_files("match", {first, second});
    // The file below the bad folder is found; the bad names are no rows.
    EXPECT_EQ(paths.size(), 501u);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), first + "/sub/match fine"), 1);
    EXPECT_EQ(paths.back(), second + "/match after");
    for (const std::string& path : paths) {
        if (path.find("bad") != std::string::npos) {
            EXPECT_TRUE(path.ends_with("match inside.txt")) << path;
        }
        EXPECT_EQ(path.find("\xEF\xBF\xBD"), std::string::npos)
            << path << ": a replacement character names another file";
    }
}
#endif

// Every folder is followed directly by everything below it.
void expect_depth_first(const std::vector<std::string>& paths) {
    std::map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_TRUE(index.emplace(paths[i], i).second) << "twice: " << paths[i];
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::size_t end = i + 1;
        while (end < paths.size() && paths[end].starts_with(paths[i] + "/")) ++end;
        for (std::size_t j = end; j < paths.size(); ++j) {
            EXPECT_FALSE(paths[j].starts_with(paths[i] + "/"))
                << paths[j] << " comes after a sibling of " << paths[i];
        }
    }
}

TEST(file_search, lists_a_folders_contents_right_after_it) {
    temp_folder temp;
    const std::string root = temp / "xroot";
    make_tree(path_from_utf8(root), {"xa/xa1", "xa/xa2", "xb/xb1/xdeep", "xb/xb1/xdeeper/", "xb/xb2", "xc", "xd/"});

    const std::vector<std::string> paths = search_files("X", {root});
    EXPECT_THAT(paths, UnorderedElementsAreArray(
                           prefixed(root, {"", "/xa", "/xa/xa1", "/xa/xa2", "/xb", "/xb/xb1", "/xb/xb1/xdeep",
                                           "/xb/xb1/xdeeper", "/xb/xb2", "/xc", "/xd"})));
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), root);
    expect_depth_first(paths);
}

TEST(file_search, walks_trees_deeper_than_the_open_folder_budget) {
    temp_folder temp;
    // 100 nested folders (more than the walker keeps open), each with a file and a side folder holding one more.
    std::vector<std::string> expected{"deep"};
    std::string level = "deep";
    std::vector<std::string> entries;
    for (int depth = 0; depth < 100; ++depth) {
        entries.push_back(level + "/file " + std::to_string(depth));
        entries.push_back(level + "/side " + std::to_string(depth) + "/leaf");
        expected.push_back(level + "/file " + std::to_string(depth));
        expected.push_back(level + "/side " + std::to_string(depth));
        expected.push_back(level + "/side " + std::to_string(depth) + "/leaf");
        level += "/level " + std::to_string(depth);
        expected.push_back(level);
    }
    entries.push_back(level + "/bottom");
    expected.push_back(level + "/bottom");
    make_tree(temp.path(), entries);

    // All names but "bottom" contain an "e".
    std::vector<std::string> wanted;
    for (const std::string& path : expected) {
        const std::string name = path.substr(path.rfind('/') + 1);
        if (name.find('e') != std::string::npos) wanted.push_back(temp / path);
    }
    const std::vector<std::string> paths = search_files("E", {temp / "deep"});
    EXPECT_EQ(paths.size(), wanted.size());
    EXPECT_THAT(paths, UnorderedElementsAreArray(wanted));
    expect_depth_first(paths);
    EXPECT_THAT(search_files("bottom", {temp / "deep"}), ElementsAre(temp / level + "/bottom"));
}

#if !defined(_WIN32)
// Runs the search as an unprivileged user when the tests run as root, since
// root reads folders whatever their permissions say.
std::vector<std::string> search_without_privileges(std::string_view query, const std::vector<std::string>& dirs) {
    if (geteuid() != 0) return search_files(query, dirs);
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return {"pipe failed"};
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        constexpr uid_t nobody = 65534;
        if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(2);
        std::string joined;
        for (const std::string& path : search_files(query, dirs)) joined += path + '\n';
        const ssize_t written = write(pipe_ends[1], joined.data(), joined.size());
        _exit(written == static_cast<ssize_t>(joined.size()) ? 0 : 3);
    }
    close(pipe_ends[1]);
    std::string output;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(pipe_ends[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(got));
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"child failed"};
    std::vector<std::string> paths;
    for (std::size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        paths.push_back(output.substr(start, end - start));
    }
    return paths;
}

TEST(file_search, skips_a_folder_it_cannot_read_and_goes_on) {
    temp_folder temp;
    make_tree(temp.path(), {"a/match 1", "locked match/match hidden", "locked match/sub/match hidden too",
                            "z/match 2", "match 3"});
    for (auto it = fs::recursive_directory_iterator(temp.path()); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory())
            fs::permissions(it->path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    }
    fs::permissions(temp.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(temp.path() / "locked match", fs::perms::none);
    const std::string root = temp.path().string();

    // The locked folder is still matched by its own name; only its contents are out of reach.
    EXPECT_THAT(
        search_without_privileges("match", {root}),
        UnorderedElementsAre(root + "/a/match 1", root + "/locked match", root + "/z/match 2", root + "/match 3"));
    // A locked starting folder is matched by its name and yields nothing more.
    EXPECT_THAT(search_without_privileges("match", {temp / "locked match", temp / "z"}),
                ElementsAre(temp / "locked match", temp / "z/match 2"));
}
#else
// Held open by another program that shares nothing: the folder cannot be
// listed, as one whose permissions keep the user out.
class folder_held_shut {
public:
    explicit folder_held_shut(const fs::path& folder)
        : handle_(::CreateFileW(folder.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                nullptr)) {
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
    }
    ~folder_held_shut() { ::CloseHandle(handle_); }
    folder_held_shut(const folder_held_shut&) = delete;
    folder_held_shut& operator=(const folder_held_shut&) = delete;

private:
    HANDLE handle_;
};

TEST(file_search, skips_a_folder_it_cannot_read_and_goes_on) {
    temp_folder temp;
    make_tree(temp.path(), {"a/match 1", "locked match/match hidden", "locked match/sub/match hidden too",
                            "z/match 2", "match 3"});
    const std::string root = temp.text();
    folder_held_shut shut(temp.path() / "locked match");

    // The locked folder is still matched by its own name; only its contents are out of reach.
    EXPECT_THAT(search_files("match", {root}), UnorderedElementsAre(root + "/a/match 1", root + "/locked match",
                                                                    root + "/z/match 2", root + "/match 3"));
    // A locked starting folder is matched by its name and yields nothing more.
    EXPECT_THAT(search_files("match", {temp / "locked match", temp / "z"}),
                ElementsAre(temp / "locked match", temp / "z/match 2"));
}

// Paths come back the way Windows writes them when the folder is written so,
// and Japanese and emoji names come through whole.
TEST(file_search, backslashed_folders_give_backslashed_paths_and_names_keep_their_letters) {
    temp_folder temp;
    const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";   // 日本語
    const std::string emoji = "\xF0\x9F\x98\x80 \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x92\xBB"; // 😀 👨‍💻
    make_tree(temp.path(), {japanese + "/" + emoji + ".txt", japanese + "/sub/match.txt"});
    const std::string root = utf8_from_path(temp.path().native());
    ASSERT_NE(root.find('\\'), std::string::npos);
    EXPECT_THAT(search_files("\xF0\x9F\x98\x80", {root}),
                ElementsAre(root + "\\" + japanese + "\\" + emoji + ".txt"));
    EXPECT_THAT(search_files("match", {root + "\\"}), ElementsAre(root + "\\" + japanese + "\\sub\\match.txt"));
    EXPECT_THAT(search_files(japanese, {root + "\\" + japanese}), ElementsAre(root + "\\" + japanese));
}
#endif

} // namespace
} // namespace kavri
