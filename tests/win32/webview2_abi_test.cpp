// The interface ids of webview2_abi_win32.h as the public ABI writes them: each id
// is declared as numbers split by hand from that text, so a slip shows here
// and not only as a refused QueryInterface on real Windows.
#include "platform/win32/webview2_abi_win32.h"

#include "platform/files/win32/wide_text_win32.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <string>

namespace kavri::webview2 {
namespace {

// Gives an id in the registry form that the table below is written in: braces, hyphens and
// upper-case hexadecimal digits. The comparison is by exact text, so a lower-case digit in the
// table would fail.
std::string text_of(const IID& iid) {
    // The text of an id is 38 characters and its terminator makes 39, so 40 is enough.
    wchar_t text[40];
    // StringFromGUID2 returns 0 when the buffer is too small. The fallback text matches no entry,
    // so such a failure shows up as a mismatch and the unfilled buffer is not read.
    return StringFromGUID2(iid, text, 40) > 0 ? utf8_from_wide(text) : "(none)";
}

TEST(webview2_abi, interface_ids_are_those_of_the_released_abi) {
    const struct {
        // A reference, so the row names the very constant that the interface declares and no copy
        // of it.
        const IID& iid;
        const char* text;
    } ids[] = {
        {ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::iid, "{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}"},
        {ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::iid, "{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}"},
        {ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler::iid,
         "{B99369F3-9B11-47B5-BC6F-8E7895FCEA17}"},
        {ICoreWebView2WebMessageReceivedEventHandler::iid, "{57213F19-00E6-49FA-8E07-898EA01ECBD2}"},
        {ICoreWebView2NavigationStartingEventHandler::iid, "{9ADBE429-F36D-432B-9DDC-F8881FBD76E3}"},
        {ICoreWebView2NavigationCompletedEventHandler::iid, "{D33A35BF-1C49-4F98-93AB-006E0533FE1C}"},
        {ICoreWebView2NewWindowRequestedEventHandler::iid, "{D4C185FE-C81C-4989-97AF-2D3FA7AB5651}"},
        {ICoreWebView2WebResourceRequestedEventHandler::iid, "{AB00B74C-15F1-4646-80E8-E76341D25D71}"},
        {ICoreWebView2ProcessFailedEventHandler::iid, "{79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1}"},
        {ICoreWebView2Environment::iid, "{B96D755E-0319-4E92-A296-23436F46A1FC}"},
        {ICoreWebView2Controller::iid, "{4D00C0D1-9434-4EB6-8078-8697A560334F}"},
        {ICoreWebView2::iid, "{76ECEACB-0462-4D94-AC83-423A6793775E}"},
        {ICoreWebView2Settings::iid, "{E562E4F0-D7FA-43AC-8D71-C05150499F00}"},
        {ICoreWebView2Settings2::iid, "{EE9A0F68-F46C-4E32-AC23-EF8CAC224D2A}"},
        {ICoreWebView2Settings3::iid, "{FDB5AB74-AF33-4854-84F0-0A631DEB5EBA}"},
        {ICoreWebView2EnvironmentOptions::iid, "{2FDE08A8-1E9A-4766-8C05-95A9CEB9D1C5}"},
        {ICoreWebView2WebMessageReceivedEventArgs::iid, "{0F99A40C-E962-4207-9E92-E3D542EFF849}"},
        {ICoreWebView2NavigationStartingEventArgs::iid, "{5B495469-E119-438A-9B18-7604F25F2E49}"},
        {ICoreWebView2NavigationCompletedEventArgs::iid, "{30D68B7D-20D9-4752-A9CA-EC8448FBB5C1}"},
        {ICoreWebView2NewWindowRequestedEventArgs::iid, "{34ACB11C-FC37-4418-9132-F9C21D1EAFB9}"},
        {ICoreWebView2WebResourceRequest::iid, "{97055CD4-512C-4264-8B5F-E3F446CEA6A5}"},
        {ICoreWebView2WebResourceRequestedEventArgs::iid, "{453E667F-12C7-49D4-BE6D-DDBE7956F57A}"},
        {ICoreWebView2WebResourceResponse::iid, "{AAFCC94F-FA27-48FD-97DF-830EF75AAEC9}"},
        {ICoreWebView2Deferral::iid, "{C10E7F7B-B585-46F0-A623-8BEFBF3E4EE0}"},
        {ICoreWebView2ProcessFailedEventArgs::iid, "{8155A9A4-1474-4A86-8CAE-151B0FA6B8CA}"},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run lists all the
    // wrong ids with both texts. Since text_of returns a std::string, the comparison is of
    // characters and not of pointers. An interface added to the header is covered once it has a
    // row here.
    for (const auto& id : ids) EXPECT_EQ(text_of(id.iid), id.text);
}

} // namespace
} // namespace kavri::webview2
