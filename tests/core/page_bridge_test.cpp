/*
 * Covers the bridge between page script and app. On the C++ side, envelopes with a kind, a name
 * and args are decoded, and answers and failures are turned into text. The script side runs for
 * real in Node.js: a fake host, the generated bridge script and a set of page calls are joined
 * into one program, whose printed JSON is then compared. Those two tests are skipped where `node`
 * cannot be run.
 */
#include "core/page_bridge.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace kavri {
namespace {

namespace fs = std::filesystem;

TEST(page_bridge, decodes_only_the_three_member_envelope) {
    auto command = decode_bridge_message(R"({"kind":"command","name":"greet","args":{"name":"Ada"}})");
    ASSERT_TRUE(command) << command.error();
    EXPECT_EQ(command->kind, BridgeKind::command);
    EXPECT_EQ(command->name, "greet");
    EXPECT_EQ(command->args, Json({{"name", "Ada"}}));

    // Args are handed on as they are: the command decides what it accepts.
    auto shell = decode_bridge_message(R"({"args":[1],"name":"window.hide","kind":"shell","extra":0})");
    // Neither the order of the members nor an additional one matters; only the three known ones
    // are read.
    ASSERT_TRUE(shell) << shell.error();
    EXPECT_EQ(shell->kind, BridgeKind::shell);
    // An array passes as args just as an object does.
    EXPECT_EQ(shell->args, Json::array({1}));

    // Each text breaks one rule, and all of them end in the same error text, so the caller does
    // not learn which rule it was.
    for (const char* text : {
             "", "null", "[]", R"("command")",
             R"({"name":"greet","args":{}})",                      // no kind
             R"({"kind":"command","args":{}})",                    // no name
             R"({"kind":"command","name":"greet"})",               // no args
             R"({"kind":"Command","name":"greet","args":{}})",     // kind is exact
             R"({"kind":"event","name":"greet","args":{}})", R"({"kind":1,"name":"greet","args":{}})",
             R"({"kind":"command","name":["greet"],"args":{}})",
             R"({"kind":"command","kind":"shell","name":"x","args":{}})", // a member twice
             "{\"kind\":\"command\",\"name\":\"\xff\",\"args\":{}}",     // not UTF-8
             R"({"kind":"command","name":"greet","args":{}} {})",  // something after it
         }) {
        SCOPED_TRACE(text);
        auto decoded = decode_bridge_message(text);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error(), "malformed bridge message");
    }
}

TEST(page_bridge, answers_keep_member_order_and_replace_bytes_that_are_not_utf8) {
    // `z` is put in before `a`, so output sorted by name would fail the comparison below.
    Json value = Json::object();
    value["z"] = 1;
    value["a"] = "caf\xc3\xa9 \xff";
    // The valid pair c3 a9 passes through, while the lone ff becomes ef bf bd, the UTF-8 form of
    // the replacement character U+FFFD.
    EXPECT_EQ(bridge_answer_text(value), "{\"z\":1,\"a\":\"caf\xc3\xa9 \xef\xbf\xbd\"}");
    // A string comes out bare, without JSON quotes; any other value, like the object below, comes
    // out as JSON text.
    EXPECT_EQ(bridge_failure_text(Json("no such folder")), "no such folder");
    EXPECT_EQ(bridge_failure_text(Json({{"code", 2}})), R"({"code":2})");
}

TEST(page_bridge, only_the_app_origin_is_the_app_origin) {
    EXPECT_TRUE(on_app_origin("kavri://app/"));
    EXPECT_TRUE(on_app_origin("kavri://app/_app/x.js"));
    for (const char* other :
         {"kavri://application/", "kavri://app", "KAVRI://app/", "https://app/", "", "about:blank"})
        EXPECT_FALSE(on_app_origin(other)) << other;
}

// The script runs in Node.js with a stand-in host behind the post function,
// the way a second web-view backend would supply its own.
std::string run_in_node(const std::string& script) {
    // ctest runs each test in a process of its own, side by side: the
    // test's name keeps their scripts apart.
    const fs::path file =
        fs::temp_directory_path() /
        ("kavri-bridge-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".js");
    // The unnamed stream is closed at the end of this statement, so the script is fully on disk
    // before Node.js opens it.
    std::ofstream(file) << script;
    std::string out;
    // Error output is joined to the normal output, so a script that fails shows its message in the
    // failed check. If the pipe cannot be opened, the result is an empty string.
    if (FILE* pipe = ::popen(("node " + file.string() + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        ::pclose(pipe);
    }
    // Removed only after `pclose`, which waits for Node.js to end.
    fs::remove(file);
    return out;
}

// The host records each text it is sent, then answers by name: `fail` rejects, `throw` throws
// before there is a promise, and anything else gets its args back in `a`, behind `z`. It keeps its
// own `parse` and `stringify`, since the page calls later replace the global ones.
constexpr const char* fake_host = R"js(
globalThis.window = globalThis;
globalThis.sent = [];
const hostParse = JSON.parse, hostStringify = JSON.stringify;
globalThis.host = {
  post(text) {
    sent.push(text);
    const message = hostParse(text);
    if (message.name === 'fail') return Promise.reject(new Error('it failed'));
    if (message.name === 'throw') throw new Error('thrown at once');
    return Promise.resolve(hostStringify({ z: 1, a: message.args }));
  },
};
)js";

// `stringify` is saved first because the last line still needs the real one after the swap.
// `caught` returns the type beside the value, which tells a plain string from an Error object.
// `sent` is cut to the first two texts, the `greet` and `window.hide` calls.
constexpr const char* page_calls = R"js(
(async () => {
  const out = {};
  const stringify = JSON.stringify;
  const caught = async (call) => { try { await call(); return 'resolved'; } catch (e) { return [typeof e, e]; } };
  out.frozen = Object.isFrozen(window.__kavri);
  out.answer = await window.__kavri.invoke('greet', { name: 'Ada' });
  out.order = Object.keys(out.answer);
  out.noArgs = await window.__kavri.shell('window.hide');
  out.failed = await caught(() => window.__kavri.invoke('fail'));
  out.thrown = await caught(() => window.__kavri.invoke('throw'));
  const cyclic = {}; cyclic.self = cyclic;
  out.cyclic = (await caught(() => window.__kavri.invoke('x', cyclic)))[0];
  // A page that replaces JSON later does not change what the bridge sends or reads.
  JSON.stringify = () => '"swapped"';
  JSON.parse = () => 'swapped';
  out.afterSwap = await window.__kavri.invoke('greet', { name: 'B' });
  out.sent = sent.slice(0, 2);
  console.log(stringify(out));
})();
)js";

TEST(page_bridge, script_sends_envelopes_through_the_post_function_and_hands_back_texts) {
    if (std::system("node --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "Node.js is not on PATH";
    // The order matters: the host must exist when the bridge script evaluates its post expression,
    // and the page calls need `window.__kavri` in place.
    const std::string out = run_in_node(std::string(fake_host) +
                                        bridge_script("globalThis.host.post.bind(globalThis.host)") + page_calls);
    // Cuts the newline that `console.log` adds. With empty output `find_last_not_of` gives `npos`,
    // and adding 1 wraps to 0, so an empty text is parsed and nothing throws.
    const auto result = parse_strict_json(out.substr(0, out.find_last_not_of('\n') + 1));
    ASSERT_TRUE(result) << out;
    EXPECT_EQ((*result)["frozen"], true);
    EXPECT_EQ((*result)["answer"], Json::parse(R"({"z":1,"a":{"name":"Ada"}})"));
    EXPECT_EQ((*result)["order"], Json::parse(R"(["z","a"])"));
    // The page gave no args, yet the host got an empty object, so the envelope still has its three
    // members.
    EXPECT_EQ((*result)["noArgs"], Json::parse(R"({"z":1,"a":{}})"));
    EXPECT_EQ((*result)["failed"], Json::parse(R"(["string","it failed"])"));
    // A throw inside the post function reaches the page in the same form as a rejected promise:
    // the message as a plain string.
    EXPECT_EQ((*result)["thrown"], Json::parse(R"(["string","thrown at once"])"));
    // The wording of this error comes from the JavaScript engine, so only its type is compared.
    EXPECT_EQ((*result)["cyclic"], "string");
    EXPECT_EQ((*result)["afterSwap"], Json::parse(R"({"z":1,"a":{"name":"B"}})"));
    EXPECT_EQ((*result)["sent"], Json::parse(R"([
        "{\"kind\":\"command\",\"name\":\"greet\",\"args\":{\"name\":\"Ada\"}}",
        "{\"kind\":\"shell\",\"name\":\"window.hide\",\"args\":{}}"])"));
}

TEST(page_bridge, script_gives_no_bridge_without_a_host) {
    if (std::system("node --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "Node.js is not on PATH";
    // Node.js has no `window.webkit`, so the post expression is undefined and the script must
    // leave `window.__kavri` unset without throwing. An exception would appear in the output and
    // fail the exact comparison.
    const std::string out = run_in_node("globalThis.window = globalThis;\n" +
                                        bridge_script("window.webkit && window.webkit.messageHandlers") +
                                        "\nconsole.log(typeof window.__kavri);");
    EXPECT_EQ(out, "undefined\n");
}

} // namespace
} // namespace kavri
