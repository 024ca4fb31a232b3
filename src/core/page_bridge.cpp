#include "core/page_bridge.h"

namespace kavri {

bool on_app_origin(std::string_view address, std::string_view origin) { return address.starts_with(origin); }

// The script keeps its own references to the post function and to JSON, so
// the page cannot swap them out later. A call goes out as JSON text and its
// answer comes back as JSON text; the host's rejections (an Error carrying
// the text) become the text itself.
std::string bridge_script(std::string_view post_function) {
    std::string script = R"js((() => {
  'use strict';
  const post = ()js";
    script += post_function;
    script += R"js();
  if (typeof post !== 'function') return;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const text = (e) => (e instanceof Error ? e.message : String(e));
  const send = (kind, name, args) => {
    let message;
    try {
      message = stringify({ kind, name: String(name), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(text(e));
    }
    let answer;
    try {
      answer = Promise.resolve(post(message));
    } catch (e) {
      return Promise.reject(text(e));
    }
    return answer.then((json) => parse(json), (e) => { throw text(e); });
  };
  window.__kavri = Object.freeze({
    invoke(command, args) { return send('command', command, args); },
    shell(operation, args) { return send('shell', operation, args); },
  });
})();)js";
    return script;
}

std::expected<BridgeMessage, std::string> decode_bridge_message(std::string_view text) {
    const auto malformed = [] { return std::unexpected(std::string("malformed bridge message")); };
    auto message = parse_strict_json(text);
    if (!message || !message->is_object()) return malformed();
    const auto kind = message->find("kind");
    const auto name = message->find("name");
    const auto args = message->find("args");
    if (kind == message->end() || name == message->end() || args == message->end() || !kind->is_string() ||
        !name->is_string())
        return malformed();
    BridgeMessage decoded;
    if (*kind == "command")
        decoded.kind = BridgeKind::command;
    else if (*kind == "shell")
        decoded.kind = BridgeKind::shell;
    else
        return malformed();
    decoded.name = name->get<std::string>();
    decoded.args = std::move(*args);
    return decoded;
}

std::string bridge_answer_text(const Json& value) { return to_compact_text(value); }

std::string bridge_failure_text(const Json& failure) {
    return failure.is_string() ? failure.get<std::string>() : bridge_answer_text(failure);
}

} // namespace kavri
