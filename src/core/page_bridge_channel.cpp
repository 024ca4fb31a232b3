#include "core/page_bridge_channel.h"

#include "core/json_text.h"

namespace kavri {

// The page may replace its globals later, so the script keeps its own
// postMessage and keeps open calls in an object without a prototype (no
// Map or Object method of the page's is used after start). A host message
// carries chrome.webview as its source; a script of the page cannot
// dispatch a MessageEvent with that source, so a forged answer is ignored.
std::string_view chrome_webview_post_function() {
    return R"js(((webview) => {
  if (!webview || typeof webview.postMessage !== 'function' || typeof webview.addEventListener !== 'function')
    return null;
  const post = webview.postMessage.bind(webview);
  const open = Object.create(null);
  let last = 0;
  webview.addEventListener('message', (event) => {
    if (event.source !== webview) return;
    const reply = event.data;
    if (reply === null || typeof reply !== 'object' || typeof reply.id !== 'number') return;
    const call = open[reply.id];
    if (call === undefined) return;
    delete open[reply.id];
    if (typeof reply.answer === 'string') call.resolve(reply.answer);
    else call.reject(typeof reply.failure === 'string' ? reply.failure : 'malformed bridge answer');
  });
  return (message) => new Promise((resolve, reject) => {
    const id = ++last;
    open[id] = { resolve, reject };
    try {
      post({ id, message });
    } catch (e) {
      delete open[id];
      throw e;
    }
  });
})(window.chrome && window.chrome.webview))js";
}

std::expected<ChannelCall, std::string> decode_channel_call(std::string_view json) {
    const auto malformed = [] { return std::unexpected(std::string("malformed bridge message")); };
    auto call = parse_strict_json(json);
    if (!call || !call->is_object()) return malformed();
    const auto id = call->find("id");
    const auto message = call->find("message");
    if (id == call->end() || message == call->end() || !id->is_number_unsigned() || !message->is_string())
        return malformed();
    return ChannelCall{id->get<std::uint64_t>(), message->get<std::string>()};
}

std::string channel_answer_json(std::uint64_t id, const std::expected<std::string, std::string>& answer) {
    Json reply = Json::object();
    reply["id"] = id;
    if (answer)
        reply["answer"] = *answer;
    else
        reply["failure"] = answer.error();
    return to_compact_text(reply);
}

} // namespace kavri
