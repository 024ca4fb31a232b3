// The page bridge over a web view that only passes messages both ways
// (WebView2's window.chrome.webview): the page numbers each call, and the
// host posts the answer back with the same number.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kavri {

/// The post function for bridge_script() over window.chrome.webview. A call
/// goes out with postMessage as {"id": n, "message": text}; the host answers
/// with a message {"id": n, "answer": text} or {"id": n, "failure": text},
/// which settles call n. Messages whose source is not window.chrome.webview,
/// and answers for no open call, are ignored. Without window.chrome.webview
/// the page gets no bridge.
std::string_view chrome_webview_post_function();

/// One call as the host receives it.
struct ChannelCall {
    std::uint64_t id = 0;
    std::string message; // for decode_bridge_message
};

/// Error: "malformed bridge message" for anything but
/// {"id": unsigned integer, "message": text}.
std::expected<ChannelCall, std::string> decode_channel_call(std::string_view json);

/// The message that settles call `id`, as JSON text.
std::string channel_answer_json(std::uint64_t id, const std::expected<std::string, std::string>& answer);

} // namespace kavri
