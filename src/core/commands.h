// The command table and argument decoding of the page-to-host interface.
#pragma once

#include "core/app_settings.h"
#include "core/json_text.h"
#include "core/snippets.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavri {

/// A command answers with a JSON value, or fails with a JSON value (always a
/// string in this program).
using CommandResult = std::expected<Json, Json>;

/// The same answer, already written as compact JSON text.
using CommandTextResult = std::expected<std::string, Json>;

/// Where a command runs. Commands that read or write the data files share
/// one queue, so writes happen in the order the page sent them; a file
/// search has its own so that it holds up no save; commands that talk to
/// the display through the toolkit stay on the main thread; opening a
/// target where no toolkit is needed for it has a queue of its own, since a
/// slow handler or an offline network path may hold it for long.
enum class CommandPlace { data_queue, search_queue, main_thread, open_queue };

struct Command {
    std::string_view name;
    std::function<CommandResult(const Json& args)> run;
    /// For a command that keeps its answer ready as text (get_snippets):
    /// the same answer as `run`, written as dispatch_as_json_text would.
    std::function<CommandTextResult(const Json& args)> run_as_json_text = nullptr;
    /// Where the page's call runs it; `run` must be safe to call there.
    CommandPlace place = CommandPlace::data_queue;
};

/// Finds the command by its exact name and runs it. An unknown name, or args
/// that are not a JSON object, fail without running anything.
CommandResult dispatch(std::span<const Command> table, std::string_view name, const Json& args);

/// As dispatch, with the answer as compact JSON text, invalid UTF-8 written
/// as U+FFFD: the form in which an answer crosses to the page. A command
/// with its answer ready as text gives that text, so a large answer that
/// has not changed is not written again.
CommandTextResult dispatch_as_json_text(std::span<const Command> table, std::string_view name, const Json& args);

// Argument decoding. Each error text names the argument and the command.
// "Optional" arguments count as not given when absent or null.
using Decoded = std::expected<void, std::string>;
std::expected<std::string, std::string> arg_string(const Json& args, std::string_view key,
                                                   std::string_view command);
std::expected<std::optional<std::string>, std::string> arg_optional_string(const Json& args, std::string_view key,
                                                                           std::string_view command);
std::expected<std::uint32_t, std::string> arg_u32(const Json& args, std::string_view key, std::string_view command);
std::expected<std::optional<std::uint32_t>, std::string> arg_optional_u32(const Json& args, std::string_view key,
                                                                          std::string_view command);
std::expected<std::optional<bool>, std::string> arg_optional_bool(const Json& args, std::string_view key,
                                                                  std::string_view command);
std::expected<std::optional<std::vector<std::string>>, std::string>
arg_optional_strings(const Json& args, std::string_view key, std::string_view command);

/// The arguments of save_settings (shortcut, themeColor, fontFamily,
/// searchDirs, themeMode, showInvisibles, searchDebounceMs) and of
/// save_snippet (title, content, tags), decoded in that order; the first
/// argument that does not decode is the error.
std::expected<SettingsUpdate, std::string> decode_save_settings_args(const Json& args);
std::expected<Snippet, std::string> decode_save_snippet_args(const Json& args);

} // namespace kavri
