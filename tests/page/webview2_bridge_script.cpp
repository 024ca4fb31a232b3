// Writes the bridge script the Windows program gives its page, built from
// the same functions, so that the page's browser tests run the real one.
//   kavri_webview2_bridge_script OUTPUT.js
#include "core/page_bridge.h"
#include "core/page_bridge_channel.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.js\n", argv[0]);
        return 2;
    }
    const std::string script = kavri::bridge_script(kavri::chrome_webview_post_function());
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << script;
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}
