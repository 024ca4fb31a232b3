/*
 * Passes each data file that could not be used to the log and to one registered listener, and
 * words the notice for it. Both report functions first update the table of told versions under the
 * mutex, then release it and call tell(), which locks it again to copy the listener. The mutex is
 * not recursive, so tell() must not be called with it held.
 */
#include "core/data_problems.h"

#include "core/log.h"
#include "platform/files/utf8_path.h"

#include <map>
#include <mutex>

namespace kavri {
namespace {

struct Problems {
    std::mutex mutex;
    std::function<void(const DataFileProblem&)> listener;
    std::map<std::filesystem::path, std::string> told; // file -> version told
};

// Built on first use, so a report made during another file's static initialisation still finds it
// ready.
Problems& problems() {
    static Problems p;
    return p;
}

void tell(const DataFileProblem& problem) {
    // Called through a copy once the lock is gone, so a listener may itself report a problem or
    // set another listener without deadlock.
    std::function<void(const DataFileProblem&)> listener;
    {
        const std::scoped_lock lock(problems().mutex);
        listener = problems().listener;
    }
    const std::string file = utf8_from_path(problem.file);
    if (problem.kept)
        log_warning(file + " could not be used (" + problem.reason + "); the original is kept as " +
                    utf8_from_path(*problem.kept));
    else
        log_warning(file + " cannot be used (" + problem.reason +
                    "); it is left as it is and kept beside itself at the next save");
    if (listener) listener(problem);
}

} // namespace

std::string unusable_text_reason(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return "it begins with a byte-order mark";
    return "it is not JSON of the expected form";
}

DataProblemNotice data_problem_notice(const DataFileProblem& problem) {
    const std::string name = utf8_from_path(problem.file.filename());
    const std::string file = utf8_from_path(problem.file);
    DataProblemNotice notice;
    if (problem.kept) {
        notice.summary = "kavri: " + name + " を使えなかったため、元のファイルを別名で残しました";
        notice.body = file + " は使えない内容でした (" + problem.reason + ")。\n元のファイルは " +
                      utf8_from_path(*problem.kept) + " として残してあります。";
    } else {
        notice.summary = "kavri: " + name + " を読み込めません";
        notice.body = file + " は使えない内容です (" + problem.reason +
                      ")。\nファイルはそのまま残してあり、次に保存するときに " + name +
                      ".unreadable-<日時> として同じフォルダーに残します。";
    }
    return notice;
}

void set_data_problem_listener(std::function<void(const DataFileProblem&)> listener) {
    const std::scoped_lock lock(problems().mutex);
    problems().listener = std::move(listener);
}

void report_unusable_data_file(const std::filesystem::path& file, const std::string& reason,
                               const std::string& version) {
    {
        const std::scoped_lock lock(problems().mutex);
        // Only the latest version is remembered for a file: versions 1, 1, 2, 1 are told three
        // times, the repeated 1 being skipped.
        auto& told = problems().told[file];
        if (told == version) return;
        // Noted before telling, so a second thread reading the same version meanwhile returns
        // above.
        told = version;
    }
    tell({file, reason, std::nullopt});
}

void report_kept_data_file(const std::filesystem::path& file, const std::string& reason,
                           const std::filesystem::path& kept) {
    {
        // Whatever takes the name next is another file, to be told of anew.
        const std::scoped_lock lock(problems().mutex);
        problems().told.erase(file);
    }
    tell({file, reason, kept});
}

} // namespace kavri
