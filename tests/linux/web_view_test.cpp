// The real launcher window: WebKitGTK with the embedded page and the bridge,
// driven from JavaScript inside the page. What each command answers is
// tested on the null backend (tests/app/host_commands_test.cpp); here, what
// needs the real view: the page's dialogs, answers crossing the bridge, the
// page's files and what the view lets the page do.
#include "app/host_commands.h"
#include "app/page_requests.h"
#include "core/app_settings.h"
#include "core/clipboard_history.h"
#include "core/data_dir.h"
#include "core/installed_app.h"
#include "core/page_bridge.h"
#include "core/row_icons.h"
#include "desktop_test_support.h"
#include "page_script.h"
#include "platform/launcher_window.h"
#include "platform/linux/launcher_window_linux.h"
#include "platform/linux/row_icons_linux.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool, ...) would clash with its names.
#include <gdk/gdkx.h>
// Xlib too, after gtest for the same reason.
#include "desktop_scale.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace kavri {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::pump_for;
using testing::pump_until;
using testing::run;

// Runs `body` as an async function in the page's own world and returns the
// string it returns (the bodies below return JSON text).
std::string run_js(const std::string& body, GVariant* arguments = nullptr) {
    // Each entry of `arguments` is a variable inside the page function, so values reach the script
    // as data and need no quoting in its text. Without arguments the body runs as it stands.
    auto text = testing::run_page_function(body, arguments);
    // A script that throws is recorded as a failure with its source, but the test goes on and the
    // caller gets an empty string. Polling callers therefore see "not yet" instead of stopping.
    if (!text) ADD_FAILURE() << text.error() << "\n" << body;
    return text.value_or(std::string());
}

// The body has to return JSON text, normally through JSON.stringify. The empty string that run_js
// gives after a script error is not JSON and does not parse.
Json run_js_json(const std::string& body, GVariant* arguments = nullptr) {
    return Json::parse(run_js(body, arguments));
}

// One call through window.__kavri; a rejection must carry a plain string.
std::expected<Json, std::string> call_bridge(const char* method, const std::string& name,
                                             const std::string& args_json) {
    // The arguments are an a{sv} dictionary whose keys become the script's variables `method`,
    // `name` and `args`. `args` travels as JSON text and is parsed in the page, so one string
    // variant can carry arguments of whatever shape.
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&builder, "{sv}", "method", g_variant_new_string(method));
    g_variant_builder_add(&builder, "{sv}", "name", g_variant_new_string(name.c_str()));
    g_variant_builder_add(&builder, "{sv}", "args", g_variant_new_string(args_json.c_str()));
    const Json outcome = run_js_json(R"js(
        try {
          return JSON.stringify({ value: await window.__kavri[method](name, JSON.parse(args)) ?? null });
        } catch (e) {
          return JSON.stringify({ rejection: e, type: typeof e });
        })js",
                                     g_variant_builder_end(&builder));
    // Only the success branch of the script writes `value`, so the key's presence, not its
    // content, tells an answer from a rejection. A null answer is still a success.
    if (outcome.contains("value")) return outcome["value"];
    // The wrong type fails the test without ending it. The rejection is still returned, as its
    // JSON text, so the caller's own message can show it.
    EXPECT_EQ(outcome["type"], "string") << "rejected with a non-string: " << outcome.dump();
    return std::unexpected(outcome["rejection"].is_string() ? outcome["rejection"].get<std::string>()
                                                            : outcome["rejection"].dump());
}

// Calls a host command by name. The default is an empty object instead of an empty string, because
// the page runs JSON.parse on the text.
std::expected<Json, std::string> invoke(const std::string& name, const std::string& args_json = "{}") {
    return call_bridge("invoke", name, args_json);
}

// Calls a window or clipboard operation through the bridge's other entry point. It shares
// call_bridge, so refusals arrive as the error string in the same way.
std::expected<Json, std::string> shell(const std::string& operation, const std::string& args_json = "{}") {
    return call_bridge("shell", operation, args_json);
}

// A file that does not exist reads as an empty string, the same as an empty file. Where the
// difference matters, callers check fs::exists first.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// HOME has to be set, and to a folder made for the run: the tests delete its .kavri folder and
// write into .config and .local/share/applications below it.
fs::path home() { return fs::path(std::getenv("HOME")); }

// WebKit gives a null address while nothing has been loaded. The empty string stands for that and
// differs from app_origin, so SetUp then loads the page.
std::string current_uri() {
    const char* uri = webkit_web_view_get_uri(platform::launcher_web_view());
    return uri != nullptr ? uri : "";
}

// Loads an address and runs the main loop until the view reports the load finished. The assertion
// at the end returns from this helper only; the test that called it goes on with the failure
// recorded.
void load_and_wait(const std::string& uri) {
    bool finished = false;
    // Connected before the load is asked for, so its end cannot slip by. The handler gets the
    // address of the local `finished`.
    const gulong handler = g_signal_connect(platform::launcher_web_view(), "load-changed",
                                            G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                                                // The signal also comes for the earlier stages of a
                                                // load (started, redirected, committed); only the
                                                // last one counts here.
                                                if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
                                            }),
                                            &finished);
    webkit_web_view_load_uri(platform::launcher_web_view(), uri.c_str());
    const bool loaded = pump_until([&] { return finished; }, 20s);
    // Disconnected before the assertion, which may return. A handler left connected would write
    // through a pointer to a local that no longer exists at the next load.
    g_signal_handler_disconnect(platform::launcher_web_view(), handler);
    ASSERT_TRUE(loaded) << "no load of " << uri;
}

// The history that get_clipboard_history of the test window reads.
ClipboardHistory history;

// One launcher window and one page serve the whole run. SetUp resets the data folder and the
// address but does not reload a page that is already at the root, so scripts, listeners and
// elements that a test adds can outlast it. Tests that need a fresh page call load_and_wait
// themselves.
class web_view : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // external_link runs this set-up again for its own suite. The check makes it reuse the
        // window and bridge that already exist.
        if (platform::launcher_window_exists()) return;
        // Static because the window's message callback uses it long after this function has
        // returned. For the same reason the callback needs no capture.
        static PageRequests requests(host_commands(history));
        auto created = platform::create_launcher_window([](std::string message, platform::BridgeReply reply) {
            requests.handle(std::move(message), std::move(reply));
        });
        ASSERT_TRUE(created) << created.error();
        bool loaded = false;
        // The callback refers to the local `loaded`, which stays alive because the next line pumps
        // the main loop until the load is reported or 30 seconds have passed.
        platform::when_launcher_page_loaded([&] { loaded = true; });
        ASSERT_TRUE(pump_until([&] { return loaded; }, 30s)) << "the page did not load";
    }

    // The data folder goes first, so a page loaded here starts without stored snippets or
    // settings. The reload happens only when the last test left the view at another address, such
    // as the error page.
    void SetUp() override {
        fs::remove_all(home() / ".kavri");
        if (current_uri() != std::string(app_origin)) load_and_wait(std::string(app_origin));
        // Each test talks to the host through this object, so a page without the bridge stops the
        // test here and not in some later call.
        ASSERT_EQ(run_js("return typeof window.__kavri;"), "object");
    }

    // Starts the next test with a hidden window. The focus test relies on it: it has to see the
    // window gain focus on being shown.
    void TearDown() override { platform::hide_launcher_window(); }
};

// A save or delete that the system refuses shows the host's text in the
// dialog that asked for it, which stays open. A data file without any write
// permission is refused even for root.
TEST_F(web_view, a_refused_save_or_delete_shows_the_systems_text_in_its_dialog) {
    // Each `steps` text is pasted between the shared helpers and the final check of the script
    // below, so it may use `until` and `set` and has to end with the click that fails. `dialog` is
    // the data-dialog value by which the script then finds the error and checks that the dialog is
    // still there.
    const struct {
        const char* file;
        const char* steps; // from the launcher as loaded to the click that fails
        const char* dialog;
        std::string shown;
    } cases[] = {
        {"snippets.json", R"js(
            set(document.querySelector('input[aria-placeholder$="検索..."]'), '> snippet');
            const d = await until(() => document.querySelector('[data-dialog="new-snippet"]'));
            set(d.querySelector('input[placeholder="タイトル"]'), 'T');
            set(d.querySelector('textarea'), 'C');
            [...d.querySelectorAll('button')].find((b) => b.textContent.trim() === 'OK').click();)js",
         "new-snippet", "保存できませんでした: Permission denied (os error 13)"},
        {"settings.json", R"js(
            document.querySelector('[title="設定"]').click();
            const d = await until(() => document.querySelector('[data-dialog="settings"] select'));
            [...document.querySelectorAll('[data-dialog="settings"] button')]
              .find((b) => b.textContent.trim() === '保存').click();)js",
         "settings", "保存できませんでした: Permission denied (os error 13)"},
        {"snippets.json", R"js(
            [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Snippets').click();
            (await until(() => document.querySelector('[role=option]'))).click();
            const d = await until(() => document.querySelector('[data-dialog="snippet-viewer"]'));
            [...d.querySelectorAll('button')].find((b) => b.textContent.trim() === '削除').click();)js",
         "snippet-viewer", "削除できませんでした: Permission denied (os error 13)"},
    };
    for (const auto& c : cases) {
        // Starts over for each case, since two of them use the same file and the one before left
        // its own copy behind.
        fs::remove_all(home() / ".kavri");
        fs::create_directories(home() / ".kavri");
        const fs::path file = home() / ".kavri" / c.file;
        // The content is valid, so the page loads as usual and the refusal comes from the write
        // alone. The third case also needs the stored snippet: it opens that one in the viewer and
        // tries to delete it.
        const std::string stored = std::string(c.file) == "snippets.json"
                                       ? R"([{"title": "kept", "content": "text", "tags": null}])"
                                       : settings_to_text(default_settings());
        std::ofstream(file) << stored;
        // Replaces the whole mode with read for the owner, so the host can load the file but not
        // write it.
        fs::permissions(file, fs::perms::owner_read);
        // Reloaded after the file is in place, which also clears away the dialog that the case
        // before left open.
        load_and_wait(std::string(app_origin));
        // `until` looks every 50 ms, 200 times, so about 10 seconds before it throws and fails the
        // case. `set` fires the input event itself, because assigning `value` from script fires
        // none and the page would not notice the text. After the error shows, 200 ms pass before
        // the dialog is looked for again, so one that closes a moment later is caught.
        const std::string shown = run_js(R"js(
            const until = async (find) => {
              for (let i = 0; i < 200; i++) {
                const found = find();
                if (found) return found;
                await new Promise((r) => setTimeout(r, 50));
              }
              throw new Error('not found');
            };
            const set = (el, value) => {
              el.value = value;
              el.dispatchEvent(new Event('input', { bubbles: true }));
            };
            await until(() => document.querySelector('input[aria-placeholder$="検索..."]'));
            )js" + std::string(c.steps) + R"js(
            const error = await until(() => document.querySelector('[data-dialog="' + dialog + '"] [data-dialog-error]'));
            await new Promise((r) => setTimeout(r, 200));
            const open = document.querySelector('[data-dialog="' + dialog + '"]') !== null;
            return JSON.stringify([error.textContent.trim(), open]);)js",
                                         g_variant_new_parsed("{'dialog': <%s>}", c.dialog));
        EXPECT_EQ(Json::parse(shown), Json::array({c.shown, true}))
            << c.dialog << ": the text, and the dialog open";
        // The refused write must leave the stored file byte for byte as it was, neither emptied
        // nor half written.
        EXPECT_EQ(read_file(file), stored) << c.dialog;
        fs::permissions(file, fs::perms::owner_all);
    }
}

// Answers cross as text with its length, so what is not plain ASCII, a
// NUL written as an escape and a long answer must all arrive whole.
TEST_F(web_view, answers_arrive_whole_whatever_their_characters) {
    // The length 12 (6 + 1 + 5) is given because the constructor would otherwise stop at the NUL
    // and keep only "before". The long text has its one non-ASCII character at the very end, so an
    // answer cut short anywhere loses it.
    const std::string texts[] = {
        "スニペット 日本語",
        "emoji 📋 and é ü ß",
        std::string("before\0after", 12),
        "\"quoted\" \\ back\tslash\nnew line",
        std::string(300000, 'a') + "終",
    };
    for (const std::string& text : texts) {
        fs::remove_all(home() / ".kavri");
        // The same text is sent as content and as a tag, so it has to survive both as a plain
        // value and inside a nested array.
        const Json args{{"title", "t"}, {"content", text}, {"tags", {text}}};
        // Saving carries the text from page to host, and get_snippets below carries it back. An
        // exact match at the end therefore covers both directions.
        ASSERT_EQ(invoke("save_snippet", args.dump()), Json(nullptr)) << text.substr(0, 40);
        EXPECT_EQ(invoke("get_snippets"), Json::array({Json{{"title", "t"}, {"content", text}, {"tags", {text}}}}))
            << text.substr(0, 40);
    }
}

TEST_F(web_view, open_windows_come_as_records_and_focus_window_always_answers_null) {
    GPid pid = 0;
    const char* argv[] = {"xterm", "-T", "kavri-probe-window", "-e", "sleep", "30", nullptr};
    // The title is what the listing is searched for. `sleep 30` bounds the window's life, so it
    // goes away by itself even if an assertion returns before the kill below.
    ASSERT_TRUE(g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                              &pid, nullptr));
    Json probe;
    // The window takes a while to appear after the spawn, so the list is asked for again until the
    // title turns up. A failed or odd answer counts as "not yet".
    const bool listed = pump_until([&] {
        auto windows = invoke("app_get_open_windows");
        if (!windows || !windows->is_array()) return false;
        for (const Json& window : *windows)
            if (window.value("title", "") == "kavri-probe-window") probe = window;
        return !probe.is_null();
    });
    ASSERT_TRUE(listed) << "the probe window was not listed";
    std::vector<std::string> keys;
    for (const auto& [key, value] : probe.items()) keys.push_back(key);
    // The keys are compared as a sequence, so their order in the record matters as well as their
    // names.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "app_name", "icon"}));
    EXPECT_TRUE(probe["id"].is_number_unsigned());
    EXPECT_TRUE(probe["app_name"].is_string());

    // The record calls the field app_name, but the command takes it as appName, so the record
    // cannot be passed back as it is.
    EXPECT_EQ(invoke("focus_window", Json{{"id", probe["id"]}, {"appName", probe["app_name"]}}.dump()),
              Json(nullptr));
    // The id is the largest unsigned 32-bit number and the name is made up. The command still
    // answers null, so a window that closed in the meantime is no error to the page.
    EXPECT_EQ(invoke("focus_window", R"({"id":4294967295,"appName":"no such window"})"), Json(nullptr));
    kill(pid, SIGTERM);
    g_spawn_close_pid(pid);
}

TEST_F(web_view, open_target_fails_with_the_openers_error_text) {
    auto result = invoke("open_target", R"({"path":"/no/such/folder/file.txt"})");
    ASSERT_FALSE(result);
    // The wording belongs to the opener, so the test asks only that there is some text to show.
    EXPECT_FALSE(result.error().empty());
}

TEST_F(web_view, shell_operations_outside_the_granted_two_are_refused_and_do_nothing) {
    // Shown first, so that the check for a visible window below can fail if one of the operations
    // hides it.
    ASSERT_TRUE(platform::show_launcher_window());
    // "Window.hide" and "window.hide " differ from a granted name only in case and a trailing
    // blank, so they would pass if names were compared loosely.
    for (const char* operation :
         {"window.setSize", "window.close", "Window.hide", "window.hide ", "process.exit", "clipboard.readText"}) {
        SCOPED_TRACE(operation);
        // The 10 by 10 size belongs to window.setSize: had it been carried out, the size check at
        // the end would show it.
        auto result = shell(operation, R"({"width":10,"height":10})");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), std::string("operation not allowed: ") + operation);
    }
    // Gives an operation that was refused in its answer but carried out all the same time to take
    // effect before the window is looked at.
    pump_for(100ms);
    EXPECT_TRUE(platform::launcher_window_exists());
    EXPECT_EQ(platform::launcher_window_visible(), true);
    int width = 0, height = 0;
    gtk_window_get_size(platform::launcher_gtk_window(), &width, &height);
    EXPECT_EQ(width, 1100);
    EXPECT_EQ(height, 700);
}

TEST_F(web_view, window_hide_hides_the_launcher) {
    // The window has to be visible beforehand, or the last check would hold without the operation
    // doing anything.
    ASSERT_TRUE(platform::show_launcher_window());
    auto result = shell("window.hide");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, Json(nullptr));
    // Checked without pumping again: by the time the page has its answer, the window must already
    // be hidden.
    EXPECT_EQ(platform::launcher_window_visible(), false);
}

TEST_F(web_view, clipboard_write_text_puts_the_text_on_the_clipboard) {
    // The three escaped bytes are one Japanese character in UTF-8, so the text has to stay UTF-8
    // all the way to the clipboard.
    const std::string text = "kavri \xe3\x81\x82 clipboard";
    auto result = shell("clipboard.writeText", Json{{"text", text}}.dump());
    ASSERT_TRUE(result) << result.error();
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    // GTK runs the main loop while it waits for the text. The string it returns belongs to the
    // caller, hence the g_free below.
    gchar* stored = gtk_clipboard_wait_for_text(clipboard);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::string(stored), text);
    g_free(stored);

    // The argument has the wrong key. The call must be rejected, with a message that names the key
    // it wanted, `text`.
    auto missing = shell("clipboard.writeText", R"({"content":"x"})");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("text"), std::string::npos) << missing.error();
}

// --- Nothing from elsewhere ----------------------------------------------------

// A loopback HTTP server that answers everything and writes each request
// line to a file: what reaches it, the page sent out.
constexpr const char* recording_server = R"py(
import http.server, sys
log, port_file = sys.argv[1], sys.argv[2]
class Handler(http.server.BaseHTTPRequestHandler):
    def answer(self):
        with open(log, "a") as out:
            out.write(self.command + " " + self.path + "\n")
        body = b"window.__remoteRan = true;"
        self.send_response(200)
        self.send_header("Content-Type", "text/javascript")
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    do_GET = do_POST = answer
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".part", "w") as out:
    out.write(str(server.server_port))
import os
os.rename(port_file + ".part", port_file)
server.serve_forever()
)py";

TEST_F(web_view, the_page_loads_and_sends_nothing_to_another_origin) {
    const fs::path log = home() / "server-requests.txt";
    const fs::path port_file = home() / "server-port.txt";
    fs::remove(log);
    // A port file from an earlier run would end the wait below at once and give a port on which
    // nobody listens.
    fs::remove(port_file);
    std::ofstream(home() / "server.py") << recording_server;
    testing::Background server(
        {"/usr/bin/python3", (home() / "server.py").string(), log.string(), port_file.string()});
    // The server writes the port under another name and renames it into place, so once the file
    // exists its content is complete.
    ASSERT_TRUE(pump_until([&] { return fs::exists(port_file); }, 20s)) << "the server did not start";
    const std::string origin = "http://127.0.0.1:" + read_file(port_file);
    // The server does answer: this process reaches it.
    run({"/usr/bin/python3", "-c", "import urllib.request, sys; urllib.request.urlopen(sys.argv[1]).read()",
         origin + "/reachable"});
    // Proves that the server runs and records. Only then does an unchanged log at the end of the
    // test mean that the page sent nothing.
    ASSERT_EQ(read_file(log), "GET /reachable\n");

    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&builder, "{sv}", "remote", g_variant_new_string(origin.c_str()));
    // Each attempt settles as 'loaded' or 'refused' and does not throw, so one refusal does not
    // keep the others from being tried. The inline script is checked right after it is appended,
    // because such a script runs at that moment or not at all. The wait before the answer lets
    // violation events that come late be collected, then the list is sorted with duplicates
    // removed.
    const Json outcome = run_js_json(R"js(
        const violations = [];
        document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
        const settle = (promise) => promise.then(() => 'loaded', (e) => 'refused');
        const element = (tag, attributes) => new Promise((resolve) => {
          const node = document.createElement(tag);
          node.onload = () => resolve('loaded');
          node.onerror = () => resolve('refused');
          Object.assign(node, attributes);
          document.head.appendChild(node);
        });
        const socket = () => new Promise((resolve) => {
          try {
            const ws = new WebSocket(remote.replace('http', 'ws') + '/socket');
            ws.onopen = () => resolve('loaded');
            ws.onerror = () => resolve('refused');
          } catch (e) { resolve('refused'); }
        });
        const inline = () => {
          const node = document.createElement('script');
          node.textContent = 'window.__inlineRan = true;';
          document.head.appendChild(node);
          return window.__inlineRan ? 'loaded' : 'refused';
        };
        const result = {
          script: await element('script', { src: remote + '/script.js' }),
          module: await settle(import(remote + '/module.js')),
          fetch: await settle(fetch(remote + '/fetch')),
          image: await element('img', { src: remote + '/image.png' }),
          style: await element('link', { rel: 'stylesheet', href: remote + '/style.css' }),
          socket: await socket(),
          beacon: (() => { try { return navigator.sendBeacon(remote + '/beacon', 'x') ? 'queued' : 'refused'; }
                           catch (e) { return 'refused'; } })(),
          inline: inline(),
          remoteRan: window.__remoteRan === true,
          own: await settle(fetch('/_app/version.json')),
        };
        await new Promise((r) => setTimeout(r, 200));
        result.violations = [...new Set(violations)].sort();
        return JSON.stringify(result);)js",
                                     g_variant_builder_end(&builder));
    // A beacon is queued at once and refused when it would go out, which the
    // server's log below shows.
    for (const char* load : {"script", "module", "fetch", "image", "style", "socket", "inline"})
        EXPECT_EQ(outcome[load], "refused") << load << ": " << outcome.dump();
    // The server answers every path with a script that sets this flag, so it shows remote code
    // that ran even if its element reported an error.
    EXPECT_EQ(outcome["remoteRan"], false);
    // The counterpart to the refusals: without it, a page that could fetch nothing at all would
    // pass as well.
    EXPECT_EQ(outcome["own"], "loaded") << "the page's own files still load";
    // These come from the page's content policy and not from a failed connection. Several attempts
    // share a directive: fetch and the socket count as connect-src, script elements as
    // script-src-elem.
    EXPECT_EQ(outcome["violations"], Json::parse(R"(["connect-src","img-src","script-src-elem","style-src-elem"])"))
        << outcome.dump();
    // Give a request that slipped through time to arrive before looking.
    pump_for(500ms);
    // The log must still hold just the request that this process made itself. This is also the
    // real check for the beacon, whose result in the page says nothing about whether it was sent.
    EXPECT_EQ(read_file(log), "GET /reachable\n") << "the page reached the other origin";
}

// --- The page's files -------------------------------------------------------

TEST_F(web_view, root_and_index_html_serve_the_same_document_and_unknown_paths_fall_back_to_it) {
    // The paths are fetched by script, so the view stays on its page and only what the host serves
    // for them is compared. '/_app/' is a folder that has files in it but is no file itself.
    const Json pages = run_js_json(R"js(
        const text = async (path) => (await fetch(path)).text();
        return JSON.stringify({
          root: await text('/'), index: await text('/index.html'), unknown: await text('/no/such/file'),
          folder: await text('/_app/'), type: (await fetch('/')).headers.get('content-type') });)js");
    const std::string root = pages["root"];
    // A piece of the real document is looked for first. Otherwise four equal but empty or wrong
    // answers would satisfy the comparisons below.
    EXPECT_NE(root.find("<div style=\"display: contents\">"), std::string::npos) << root;
    EXPECT_EQ(pages["index"], root);
    EXPECT_EQ(pages["unknown"], root);
    EXPECT_EQ(pages["folder"], root);
    EXPECT_NE(pages["type"].get<std::string>().find("text/html"), std::string::npos);
}

TEST_F(web_view, version_file_is_the_build_stamp_object) {
    // With no-store the answer comes from the host and not from a copy that the view kept from an
    // earlier fetch.
    const Json answer = run_js_json(R"js(
        const response = await fetch('/_app/version.json', { cache: 'no-store' });
        return JSON.stringify({ type: response.headers.get('content-type'), body: await response.text() });)js");
    EXPECT_NE(answer["type"].get<std::string>().find("application/json"), std::string::npos);
    const Json stamp = Json::parse(answer["body"].get<std::string>());
    ASSERT_TRUE(stamp.is_object());
    ASSERT_EQ(stamp.size(), 1u);
    const std::string version = stamp["version"];
    EXPECT_FALSE(version.empty());
    // Digits only: "1234" has no other character and gives npos, while "1.2" would give position 1
    // and fail.
    EXPECT_EQ(version.find_first_not_of("0123456789"), std::string::npos) << version;
}

TEST_F(web_view, scripts_and_images_come_with_their_content_types) {
    // The script's path is read from the page's first modulepreload link, so the test does not
    // depend on the name of a built file.
    const Json types = run_js_json(R"js(
        const script = [...document.querySelectorAll('link[rel=modulepreload]')][0].getAttribute('href');
        const type = async (path) => (await fetch(path)).headers.get('content-type');
        return JSON.stringify({ script: await type(script), icon: await type('/favicon.png') });)js");
    // Searched for instead of compared, so a parameter such as a charset may follow the type.
    EXPECT_NE(types["script"].get<std::string>().find("text/javascript"), std::string::npos) << types.dump();
    EXPECT_NE(types["icon"].get<std::string>().find("image/png"), std::string::npos) << types.dump();
}

// The page path of a 96 px picture, bigger than any row's icon.
std::string big_icon_path() {
    const fs::path picture = home() / "big-icon.png";
    GdkPixbuf* big = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 96, 96);
    // The colour is written as red, green, blue and alpha, one byte each: an opaque red.
    gdk_pixbuf_fill(big, 0xd02020ff);
    // The first null declines error details; the second ends the list of save options and has to
    // be there.
    EXPECT_TRUE(gdk_pixbuf_save(big, picture.c_str(), "png", nullptr, nullptr));
    g_object_unref(big);
    GFile* file = g_file_new_for_path(picture.c_str());
    GIcon* icon = g_file_icon_new(file);
    // theme_icon_path takes an icon in GIO's text form, so the picture goes from file to icon to
    // text. The text is owned here and freed once the page path has been made from it.
    gchar* icon_text = g_icon_to_string(icon);
    std::string path = platform::theme_icon_path(icon_text);
    g_free(icon_text);
    g_object_unref(icon);
    g_object_unref(file);
    return path;
}

// Fifty installed applications with one icon, bigger than a row's: the page
// asks for it once, however many rows show it, and gets it at the row's size.
TEST_F(web_view, fifty_rows_with_one_icon_make_one_icon_request) {
    // All fifty entries get this one path, which is what makes a single request possible.
    const std::string path = big_icon_path();
    std::vector<InstalledApp> apps;
    for (int i = 0; i < 50; ++i)
        apps.push_back({.id = "icon-app-" + std::to_string(i) + ".desktop",
                        .name = "Icon app " + std::to_string(i),
                        .texts = {},
                        .icon = path});
    // Published before the page is loaded below, so the page finds the fifty entries when it first
    // asks for the applications.
    publish_installed_apps(std::move(apps));
    ASSERT_TRUE(platform::show_launcher_window());
    // The counter runs on for the whole process, so the test compares the difference and takes its
    // start before the page can ask.
    const std::size_t before = platform::row_icon_requests();
    load_and_wait(std::string(app_origin));

    // Ten icons on screen prove that the rows share the picture. The list is then scrolled to its
    // end, where the last row is the one whose aria-posinset equals aria-setsize, the total that
    // each row carries. Its icon must show too, so rows that appear late are part of the count.
    const Json seen = run_js_json(R"js(
        const until = async (done) => {
          for (let i = 0; i < 400; i++) { if (done()) return true; await new Promise((r) => setTimeout(r, 25)); }
          return false;
        };
        const shown = () => [...document.querySelectorAll('img.row-icon')].filter(
          (img) => img.complete && img.naturalWidth > 0 && !img.classList.contains('hidden'));
        const first = await until(() => shown().length >= 10);
        const list = document.querySelector('[role=listbox]');
        list.scrollTop = list.scrollHeight;
        const last = await until(() => {
          const row = document.querySelector('[aria-posinset="' + list.querySelectorAll('[role=option]')[0]
            .getAttribute('aria-setsize') + '"]');
          const img = row && row.querySelector('img.row-icon');
          return img && img.complete && img.naturalWidth > 0 && !img.classList.contains('hidden');
        });
        const img = shown()[0];
        return JSON.stringify({ first, last, rows: list.querySelectorAll('[role=option]').length,
                                width: img ? img.naturalWidth : 0 });)js");
    EXPECT_EQ(seen["first"], true) << seen.dump();
    EXPECT_EQ(seen["last"], true) << "the last row's icon after scrolling: " << seen.dump();
    // The 96 px icon is drawn at the row's size times the window's scale.
    EXPECT_EQ(seen["width"].get<int>(), row_icon_size * platform::row_icon_scale()) << seen.dump();
    // Exactly one: zero would mean that the icon came from somewhere other than the host, and more
    // that rows asked for it separately.
    EXPECT_EQ(platform::row_icon_requests() - before, 1u);
    // The published list outlives the test, so it is emptied to keep these rows out of the tests
    // that follow.
    publish_installed_apps({});
}

// A row asks for its icon at the page's scale, and the same icon asked at
// another scale, as the page does after a change of scale, is made again at
// that side, whatever the window's scale is now.
TEST_F(web_view, an_icon_is_made_at_the_scale_its_address_asks_for) {
    publish_installed_apps(
        {{.id = "scaled-icon.desktop", .name = "Scaled icon", .texts = {}, .icon = big_icon_path()}});
    ASSERT_TRUE(platform::show_launcher_window());
    load_and_wait(std::string(app_origin));
    const std::size_t before = platform::row_icon_requests();
    // The row's own address is taken and only its scale value replaced, by 1, 2 and 1.5. A picture
    // that cannot be decoded is not thrown but keeps a width of 0, so it shows up in the list of
    // widths.
    const Json seen = run_js_json(R"js(
        let img = null;
        for (let i = 0; i < 400 && !img; i++) {
          img = [...document.querySelectorAll('img.row-icon')].find((e) => e.complete && e.naturalWidth > 0);
          if (!img) await new Promise((r) => setTimeout(r, 25));
        }
        if (!img) return JSON.stringify({ shown: false });
        const src = img.getAttribute('src');
        const widths = [];
        for (const scale of ['1', '2', '1.5']) {
          const at = new Image();
          at.src = src.replace(/scale=[^&]*/, 'scale=' + scale);
          await at.decode().catch(() => {});
          widths.push(at.naturalWidth);
        }
        return JSON.stringify({ shown: true, src, scale: String(devicePixelRatio), widths });)js");
    ASSERT_EQ(seen["shown"], true) << "the row's icon did not load";
    // The page writes its own devicePixelRatio into the address, at the very end.
    EXPECT_TRUE(seen["src"].get<std::string>().ends_with("?scale=" + seen["scale"].get<std::string>()))
        << seen.dump();
    // The page's ratio is compared as text with the host's whole-number scale, so "1" matches 1
    // and a fractional ratio would fail.
    EXPECT_EQ(seen["scale"].get<std::string>(), std::to_string(platform::row_icon_scale())) << seen.dump();
    // A row's icon is 20 px at scale 1, so the three scales give 20 x 1 = 20, 20 x 2 = 40 and 20 x
    // 1.5 = 30. The 96 px picture is larger than all of them, so no width is held back by the
    // source.
    EXPECT_EQ(seen["widths"], Json::parse("[20, 40, 30]")) << seen.dump();
    // The two scales the row was not asked at reach the host (the row's own
    // address may come from the web view's cache).
    EXPECT_GE(platform::row_icon_requests() - before, 2u);
    publish_installed_apps({});
}

// The window's scale changes while it runs: the rows ask for their icons
// again at the new scale and show them at its size.
TEST_F(web_view, after_a_change_of_scale_the_rows_show_icons_of_the_new_scale) {
    if (std::getenv("GDK_SCALE") != nullptr) GTEST_SKIP() << "GDK_SCALE fixes the scale for the whole run";
    publish_installed_apps({{.id = "rescaled.desktop", .name = "Rescaled", .texts = {}, .icon = big_icon_path()}});
    ASSERT_TRUE(platform::show_launcher_window());
    load_and_wait(std::string(app_origin));
    // Waits up to about 10 seconds for a loaded icon whose address ends in the wanted scale. If
    // none comes, it answers width 0 with the address present at that time, so the failure message
    // tells which scale the row was stuck at.
    const std::string shown_at = R"js(
        for (let i = 0; i < 400; i++) {
          const img = document.querySelector('img.row-icon');
          if (img && img.getAttribute('src').endsWith('?scale=' + scale) && img.complete && img.naturalWidth > 0)
            return JSON.stringify({ src: img.getAttribute('src'), width: img.naturalWidth,
                                    hidden: img.classList.contains('hidden') });
          await new Promise((r) => setTimeout(r, 25));
        }
        const img = document.querySelector('img.row-icon');
        return JSON.stringify({ src: img ? img.getAttribute('src') : null, width: 0 });)js";
    const auto shown = [&](int scale) {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
        // Passed as text because the script joins it to '?scale=' to make the ending it looks for.
        g_variant_builder_add(&builder, "{sv}", "scale", g_variant_new_string(std::to_string(scale).c_str()));
        return run_js_json(shown_at, g_variant_builder_end(&builder));
    };
    // The screen has to start at scale 1. This also makes sure that the old icon is really on show
    // before the scale changes.
    const Json before = shown(1);
    ASSERT_EQ(before["width"], 20) << before.dump();

    testing::ScaleSettings settings(gdk_x11_get_default_xdisplay());
    settings.set_scale(2);
    // Kept in a variable and not asserted yet: an assertion here would return and leave the screen
    // at scale 2 for the tests that follow.
    const bool rescaled = pump_until([] { return platform::row_icon_scale() == 2; }, 10s);
    Json after;
    // Read while the scale is still 2. If the scale did not change, the page is not asked, which
    // saves the script's full wait.
    if (rescaled) after = shown(2);
    // Put back before the assertions that can end the test, and waited for, so the next test
    // starts at scale 1.
    settings.set_scale(1);
    EXPECT_TRUE(pump_until([] { return platform::row_icon_scale() == 1; }, 10s)) << "the scale did not come back";
    ASSERT_TRUE(rescaled) << "the window's scale did not change";
    // Twice the 20 px seen before, so the icon was made anew for scale 2 and not merely stretched.
    EXPECT_EQ(after["width"], 40) << after.dump();
    EXPECT_EQ(after["hidden"], false) << after.dump();
    publish_installed_apps({});
}

TEST_F(web_view, an_address_other_than_the_root_shows_the_not_found_error_page) {
    load_and_wait("kavri://app/nope");
    std::string shown;
    // The page draws its error after the load has finished, so the script returns an empty string
    // until both elements exist and is asked again.
    const bool drawn = pump_until([&] {
        shown = run_js(R"js(
            const h1 = document.querySelector('h1'), p = document.querySelector('p');
            return h1 && p ? h1.textContent + '|' + p.textContent : '';)js");
        return !shown.empty();
    });
    ASSERT_TRUE(drawn) << "no error page";
    EXPECT_EQ(shown, "404|Not Found");
    // The view is left on this address; the next SetUp sees that it is not the root and loads the
    // page again.
    EXPECT_EQ(run_js("return String(typeof window.__kavri);"), "object") << "the error page is the app's own";
}

TEST_F(web_view, script_navigation_away_from_the_app_origin_does_not_happen) {
    // Besides web, blank, file and data addresses, the list has one with the app's own scheme but
    // another host, so the scheme alone must not be enough.
    for (const char* target : {"https://example.com/", "about:blank", "file:///etc/hostname",
                               "data:text/html,<p>x</p>", "kavri://other/"}) {
        SCOPED_TRACE(target);
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&builder, "{sv}", "target", g_variant_new_string(target));
        // Assigning the address only asks for the navigation, so the function still gets to
        // return. Whether the navigation happens shows after the pause below.
        run_js("window.location.href = target; return 'asked';", g_variant_builder_end(&builder));
        pump_for(300ms);
        EXPECT_EQ(current_uri(), std::string(app_origin));
        // The address alone could stay the same while the document changes; the bridge object
        // shows that the app's page is still the one running.
        EXPECT_EQ(run_js("return typeof window.__kavri;"), "object") << "the page was replaced";
    }
    // A new window asked for by script, without a click, must not take over this view either.
    run_js("window.open('https://example.com/', '_blank'); return 'asked';");
    pump_for(300ms);
    EXPECT_EQ(current_uri(), std::string(app_origin));
}

TEST_F(web_view, the_page_sees_the_window_gain_focus_when_shown) {
    // The listener is added while the window is still hidden, so the focus event that comes with
    // showing it is counted.
    run_js(R"js(window.__focusCount = 0;
        window.addEventListener('focus', () => { window.__focusCount += 1; }); return 'ok';)js");
    ASSERT_TRUE(platform::show_launcher_window());
    ASSERT_TRUE(platform::focus_launcher_window(0));
    std::string state;
    EXPECT_TRUE(pump_until([&] {
        // Both are needed: the counter shows that the event was delivered, hasFocus that the page
        // still has the focus.
        state = run_js("return String(window.__focusCount > 0 && document.hasFocus());");
        return state == "true";
    })) << state;
}

// The X11 window id as decimal text for xdotool. The window must have been shown before, since a
// GTK widget has no X window until it is realized.
std::string launcher_xid() {
    return std::to_string(
        gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(platform::launcher_gtk_window()))));
}

TEST_F(web_view, zoom_keys_and_control_wheel_leave_the_zoom_alone) {
    ASSERT_TRUE(platform::show_launcher_window());
    ASSERT_TRUE(platform::focus_launcher_window(0));
    // xdotool sends keys to whatever has the focus, so the test waits until the page has it.
    // Otherwise the zoom would stay the same only because no key arrived.
    ASSERT_TRUE(pump_until([] { return run_js("return String(document.hasFocus());") == "true"; }));
    // Everything goes in one command so that ctrl stays down during both clicks. Button 4 is the
    // wheel turned up, and the pointer is moved over the page first so that the wheel acts on it.
    run({"xdotool", "mousemove", "--window", launcher_xid(), "300", "300", "key", "ctrl+plus", "ctrl+equal",
         "ctrl+KP_Add", "keydown", "ctrl", "click", "4", "click", "4", "keyup", "ctrl"});
    pump_for(500ms);
    EXPECT_EQ(webkit_web_view_get_zoom_level(platform::launcher_web_view()), 1.0);
    // CSS pixels times the pixel ratio must still give the window's width, 1 x 1100 at scale 1.
    // This looks at the layout itself, beside the zoom level that the view reports.
    EXPECT_EQ(run_js("return String(window.devicePixelRatio * window.innerWidth);"), "1100");
}

// --- Links that leave the page ------------------------------------------------

// A stand-in default handler for web, mail and telephone addresses that
// records what it was asked to open.
class external_link : public web_view {
protected:
    static fs::path record_file() { return home() / "opened.txt"; }

    // Sets up the shared window first, then makes the recorder the desktop's default for four
    // schemes. That takes a script, a desktop entry that runs it and a mimeapps.list that names
    // the entry.
    static void SetUpTestSuite() {
        web_view::SetUpTestSuite();
        const fs::path script = home() / "record-open";
        // Appends the address it is given as one line, so the record keeps the order of the clicks
        // and shows an address opened twice.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record_file().string() << "'\n";
        fs::permissions(script, fs::perms::owner_all);
        const fs::path applications = home() / ".local/share/applications";
        fs::create_directories(applications);
        std::ofstream(applications / "kavri-test-opener.desktop")
            << "[Desktop Entry]\nType=Application\nName=Test opener\nExec=" << script.string()
            << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;"
               "x-scheme-handler/tel;\nNoDisplay=true\n";
        fs::create_directories(home() / ".config");
        // The desktop entry only says which schemes it can handle; this list makes it the default
        // for them.
        std::ofstream(home() / ".config/mimeapps.list") << "[Default Applications]\n"
                                                           "x-scheme-handler/http=kavri-test-opener.desktop\n"
                                                           "x-scheme-handler/https=kavri-test-opener.desktop\n"
                                                           "x-scheme-handler/mailto=kavri-test-opener.desktop\n"
                                                           "x-scheme-handler/tel=kavri-test-opener.desktop\n";
    }

    void SetUp() override {
        web_view::SetUp();
        // Removed for each test, so the record holds only what that test opened. The handler
        // script makes the file again when it is first called.
        fs::remove(record_file());
        ASSERT_TRUE(platform::show_launcher_window());
        ASSERT_TRUE(platform::focus_launcher_window(0));
        ASSERT_TRUE(pump_until([] { return run_js("return String(document.hasFocus());") == "true"; }));
    }

    // Puts one link over the top-left corner of the page.
    static void place_link(const std::string& href, const std::string& target) {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&builder, "{sv}", "href", g_variant_new_string(href.c_str()));
        g_variant_builder_add(&builder, "{sv}", "target", g_variant_new_string(target.c_str()));
        // The link of an earlier case is removed first, so there is only one. An empty target sets
        // no attribute at all, which makes a plain link. Two animation frames pass before the
        // answer, so the link has been laid out and drawn when the real click comes.
        run_js(R"js(
            document.getElementById('test-link')?.remove();
            const a = document.createElement('a');
            a.id = 'test-link'; a.href = href; a.textContent = 'link';
            if (target) a.target = target;
            a.style.cssText = 'position:fixed;left:0;top:0;width:200px;height:100px;display:block;z-index:99999';
            document.body.appendChild(a);
            await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
            return 'placed';)js",
               g_variant_builder_end(&builder));
    }

    // A real pointer click on the link, with these keys held.
    static void click_link(const std::string& button, const std::vector<std::string>& keys = {}) {
        // The point 50,50 in the window lies inside the link, which covers 200 by 100 from the
        // top-left corner.
        std::vector<std::string> command = {"xdotool", "mousemove", "--window", launcher_xid(), "50", "50"};
        // Keys go down before the click and up after it within a single xdotool call, so they are
        // held during the click and none stays pressed for the next case.
        for (const auto& key : keys) command.insert(command.end(), {"keydown", key});
        command.insert(command.end(), {"click", button});
        for (const auto& key : keys) command.insert(command.end(), {"keyup", key});
        run(command);
    }

    // No file means that nothing has been opened yet, which the tests compare as an empty string.
    static std::string opened() { return fs::exists(record_file()) ? read_file(record_file()) : ""; }
};

TEST_F(external_link, blank_target_and_modified_clicks_open_with_the_default_handler) {
    struct Case {
        const char* href;
        const char* target;
        const char* button;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"https://example.com/blank?q=a%20b", "_blank", "1", {}},
        {"mailto:someone@example.com", "_blank", "1", {}},
        {"tel:+81312345678", "_blank", "1", {}},
        {"http://example.com/ctrl", "", "1", {"ctrl"}},
        {"https://example.com/shift", "", "1", {"shift"}},
    };
    // Grows by one line per case, and the whole record is compared each time. An address opened
    // twice, or a late one from an earlier case, therefore fails as well.
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.href);
        place_link(c.href, c.target);
        click_link(c.button, c.keys);
        expected += std::string(c.href) + "\n";
        EXPECT_TRUE(pump_until([&] { return opened() == expected; })) << opened();
        EXPECT_EQ(current_uri(), std::string(app_origin));
    }
}

TEST_F(external_link, open_target_hands_the_text_to_the_default_handler_unchanged) {
    // Holds percent-encoded bytes and an encoded blank. Decoding or encoding them again on the way
    // would change the recorded line.
    const std::string address = "https://example.com/search?q=%E3%81%82%20b";
    EXPECT_EQ(invoke("open_target", Json{{"path", address}}.dump()), Json(nullptr));
    EXPECT_TRUE(pump_until([&] { return opened() == address + "\n"; })) << opened();
}

TEST_F(external_link, other_clicks_neither_open_nor_navigate) {
    struct Case {
        const char* href;
        const char* target;
        const char* button;
    };
    const Case cases[] = {
        {"https://example.com/plain", "", "1"},       // same-frame link: the view stays
        {"https://example.com/middle", "_blank", "2"}, // not the primary button
        {"https://example.com/named", "other", "1"},   // a named window, not "_blank"
        {"ftp://example.com/file", "_blank", "1"},     // not a web, mail or telephone address
        {"file:///etc/hostname", "_blank", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.href);
        place_link(c.href, c.target);
        click_link(c.button);
        // Time for a navigation to show. Whether one of these clicks opened something is settled
        // at the end, when the record is read.
        pump_for(300ms);
        EXPECT_EQ(current_uri(), std::string(app_origin));
    }
    // A click that does open, after all the others: once it is recorded,
    // the clicks before it have been handled too.
    place_link("https://example.com/last", "_blank");
    click_link("1");
    EXPECT_TRUE(pump_until([] { return !opened().empty(); }));
    // The whole record is this one address, so none of the clicks before it opened anything.
    EXPECT_EQ(opened(), "https://example.com/last\n");
}

} // namespace
} // namespace kavri
