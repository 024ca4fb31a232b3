// A fresh home folder on disk for one test: HOME points at it, USERPROFILE
// is unset, and both come back as they were when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavri::testing {

class saved_variable {
public:
    explicit saved_variable(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) value_ = value;
    }
    saved_variable(const saved_variable&) = delete;
    saved_variable& operator=(const saved_variable&) = delete;
    ~saved_variable() {
        if (value_) {
            ::setenv(name_, value_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> value_;
};

inline void set_variable(const char* name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

class scratch_home {
public:
    scratch_home() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kavri-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        set_variable("HOME", root_.string());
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
            const std::string name = entry.path().filename().string();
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
