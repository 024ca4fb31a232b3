#include "core/installed_app.h"

#include "core/row_icons.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>
#include <set>

namespace kavri {
namespace {

// Desktop-entry quoting: words split at blanks outside double quotes, with
// backslash escapes inside them. Good enough to find the program's name.
std::vector<std::string> exec_words(std::string_view exec) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool in_word = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted && c == '\\' && i + 1 < exec.size()) {
            word += exec[++i];
        } else if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (in_word) words.push_back(std::move(word));
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(std::move(word));
    return words;
}

std::string_view base_name(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool is_wrapper(std::string_view name) {
    static constexpr std::array<std::string_view, 14> wrappers = {"sh",      "bash", "dash",   "zsh",   "env",
                                                                  "flatpak", "snap", "pkexec", "sudo",  "gksu",
                                                                  "nohup",   "exec", "wine",   "wine64"};
    if (std::ranges::find(wrappers, name) != wrappers.end()) return true;
    // python, python3, python3.11, perl, ruby: an interpreter runs a script.
    return name.starts_with("python") || name == "perl" || name == "ruby";
}

} // namespace

std::string program_name_from_exec(std::string_view exec) {
    std::string_view wrapper; // the last wrapper passed, empty before any
    for (const std::string& word : exec_words(exec)) {
        if (word.empty() || word.starts_with('%')) continue;
        // Options of a wrapper (sh -c, flatpak run --branch=x) and env's
        // NAME=value settings come before the program.
        if (!wrapper.empty() &&
            (word.starts_with('-') || (wrapper == "env" && word.find('=') != std::string::npos)))
            continue;
        const std::string_view name = base_name(word);
        if ((wrapper == "flatpak" || wrapper == "snap") && name == "run") continue;
        if (is_wrapper(name)) {
            wrapper = name;
            continue;
        }
        // sh -c gets a whole command line as one word: its own first word counts.
        const bool shell = wrapper == "sh" || wrapper == "bash" || wrapper == "dash" || wrapper == "zsh";
        if (shell && word.find(' ') != std::string::npos) return program_name_from_exec(word);
        // flatpak names an application id, org.gnome.Maps: its last part.
        if (wrapper == "flatpak" && name.rfind('.') != std::string_view::npos)
            return std::string(name.substr(name.rfind('.') + 1));
        return std::string(name);
    }
    return {};
}

std::vector<std::string> distinct_texts(std::string_view name, std::vector<std::string> texts) {
    std::vector<std::string> kept;
    kept.reserve(texts.size());
    for (std::string& text : texts) {
        if (text.empty() || text == name || std::ranges::find(kept, text) != kept.end()) continue;
        kept.push_back(std::move(text));
    }
    return kept;
}

std::vector<AppsFolderItem> store_apps_to_add(std::vector<AppsFolderItem> items,
                                              const std::vector<std::string>& shortcut_app_ids) {
    const auto folded = [](std::string_view text) {
        std::string low(text);
        for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return low;
    };
    std::set<std::string> taken;
    for (const std::string& id : shortcut_app_ids)
        if (!id.empty()) taken.insert(folded(id));
    std::vector<AppsFolderItem> kept;
    for (AppsFolderItem& item : items) {
        const std::size_t bang = item.app_id.find('!');
        const bool packaged = bang != std::string::npos && bang > 0 && bang + 1 < item.app_id.size();
        if (!packaged || item.name.empty() || !taken.insert(folded(item.app_id)).second) continue;
        kept.push_back(std::move(item));
    }
    return kept;
}

namespace {

std::mutex list_lock;
InstalledAppList current_list{0, std::make_shared<const std::vector<InstalledApp>>()};

} // namespace

InstalledAppList installed_apps() {
    const std::scoped_lock lock(list_lock);
    return current_list;
}

void publish_installed_apps(std::vector<InstalledApp> apps) {
    auto shared = std::make_shared<const std::vector<InstalledApp>>(std::move(apps));
    {
        const std::scoped_lock lock(list_lock);
        current_list = {current_list.version + 1, std::move(shared)};
    }
    // An icon that failed may be there now: its application changed.
    forget_failed_row_icons();
}

} // namespace kavri
