// The X side of a wine test: shell scripts run on the machine wine runs on
// (xclip, wish), and the files they leave in its /tmp, which wine shows as
// Z:\tmp.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

namespace kavri::testing {

/// A file of the host's /tmp, by both its names.
struct HostFile {
    std::string unix_path;

    std::string windows_path() const { return "Z:" + unix_path; }

    void write(const std::string& bytes) const { std::ofstream(windows_path(), std::ios::binary) << bytes; }
    std::optional<std::string> read() const {
        std::ifstream in(windows_path(), std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void remove() const { DeleteFileA(windows_path().c_str()); }
};

/// A file name of the host's /tmp that no other run uses.
inline HostFile host_file(const std::string& what) {
    static int files = 0;
    return {"/tmp/kavri-win32-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++files) + "-" +
            what};
}

/// Runs `script` with the host's /bin/sh (DISPLAY and the rest of the
/// environment passed on) and waits for it to end; its exit status, or none
/// after `timeout`. Wine starts a host program but gives no handle to wait
/// on, so the script leaves its status in a file. Programs the script sends
/// to the background keep running.
inline std::optional<int> run_on_host(const std::string& script,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const HostFile file = host_file("script.sh");
    const HostFile status = host_file("status");
    file.write(script + "\necho $? > " + status.unix_path + ".part && mv " + status.unix_path + ".part " +
               status.unix_path + "\n");
    std::wstring line = L"/bin/sh " + std::wstring(file.unix_path.begin(), file.unix_path.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process) ==
        FALSE) {
        ADD_FAILURE() << "cannot start /bin/sh: error " << GetLastError();
        return std::nullopt;
    }
    if (process.hProcess != nullptr) CloseHandle(process.hProcess);
    if (process.hThread != nullptr) CloseHandle(process.hThread);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<int> result;
    while (!result && std::chrono::steady_clock::now() < deadline) {
        if (const auto text = status.read(); text && !text->empty())
            result = std::stoi(*text);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    file.remove();
    status.remove();
    if (!result) ADD_FAILURE() << "the host script did not end in time:\n" << script;
    return result;
}

} // namespace kavri::testing
