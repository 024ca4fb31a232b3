#include "platform/win32/launcher_screenshot_win32.h"

#include "core/log.h"
#include "core/page_settled.h"
#include "platform/files/win32/wide_text_win32.h"
#include "platform/launcher_window.h"
#include "platform/win32/launcher_window_win32.h"
#include "platform/win32/windows_error_win32.h"

#include <windows.h>

#include <wincodec.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace kavri::platform {
namespace {

struct Screenshot {
    std::string path;
    std::function<void(std::expected<void, std::string>)> done;
    UINT_PTR timer = 0;
};

struct ScreenshotState {
    unsigned last_token = 0;
    std::map<unsigned, Screenshot> waiting; // by settle token
};

ScreenshotState& state() {
    static ScreenshotState s;
    return s;
}

constexpr UINT settle_timeout_ms = 30'000;

void finish(unsigned token, std::expected<void, std::string> outcome) {
    auto found = state().waiting.find(token);
    if (found == state().waiting.end()) return;
    Screenshot shot = std::move(found->second);
    state().waiting.erase(found);
    KillTimer(nullptr, shot.timer);
    shot.done(std::move(outcome));
}

void CALLBACK on_settle_timeout(HWND, UINT, UINT_PTR timer, DWORD) {
    for (const auto& [token, shot] : state().waiting) {
        if (shot.timer != timer) continue;
        finish(token, std::unexpected(std::string("the page did not draw within 30 seconds")));
        return;
    }
    KillTimer(nullptr, timer);
}

std::string hresult_text(const char* what, HRESULT result) {
    return std::string(what) + ": " + windows_error_text(static_cast<DWORD>(result));
}

template <typename T>
struct Released {
    T* p = nullptr;
    Released() = default;
    Released(const Released&) = delete;
    Released& operator=(const Released&) = delete;
    ~Released() {
        if (p != nullptr) p->Release();
    }
};

// COM stays as the thread had it: the loop of the program sets it up for
// the web view; a thread without it gets it for the time of the write.
struct ComForThisCall {
    HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ComForThisCall() = default;
    ComForThisCall(const ComForThisCall&) = delete;
    ComForThisCall& operator=(const ComForThisCall&) = delete;
    ~ComForThisCall() {
        if (SUCCEEDED(result)) CoUninitialize();
    }
};

std::expected<void, std::string> write_png(const std::string& path, int width, int height,
                                           const std::vector<unsigned char>& bgra) {
    const ComForThisCall com;
    Released<IWICImagingFactory> factory;
    HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWICImagingFactory, reinterpret_cast<void**>(&factory.p));
    if (FAILED(result)) return std::unexpected(hresult_text("no image encoder", result));
    Released<IWICStream> stream;
    result = factory.p->CreateStream(&stream.p);
    if (SUCCEEDED(result)) result = stream.p->InitializeFromFilename(wide_from_utf8(path).c_str(), GENERIC_WRITE);
    if (FAILED(result)) return std::unexpected(hresult_text(("cannot write " + path).c_str(), result));
    Released<IWICBitmapEncoder> encoder;
    result = factory.p->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder.p);
    if (SUCCEEDED(result)) result = encoder.p->Initialize(stream.p, WICBitmapEncoderNoCache);
    Released<IWICBitmapFrameEncode> frame;
    if (SUCCEEDED(result)) result = encoder.p->CreateNewFrame(&frame.p, nullptr);
    if (SUCCEEDED(result)) result = frame.p->Initialize(nullptr);
    if (SUCCEEDED(result)) result = frame.p->SetSize(static_cast<UINT>(width), static_cast<UINT>(height));
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
    if (SUCCEEDED(result)) result = frame.p->SetPixelFormat(&format);
    if (SUCCEEDED(result) && format != GUID_WICPixelFormat32bppBGR)
        return std::unexpected(std::string("the image encoder wants another pixel format"));
    if (SUCCEEDED(result))
        result = frame.p->WritePixels(static_cast<UINT>(height), static_cast<UINT>(width) * 4,
                                      static_cast<UINT>(bgra.size()), const_cast<BYTE*>(bgra.data()));
    if (SUCCEEDED(result)) result = frame.p->Commit();
    if (SUCCEEDED(result)) result = encoder.p->Commit();
    if (FAILED(result)) return std::unexpected(hresult_text(("cannot write " + path).c_str(), result));
    return {};
}

// PW_RENDERFULLCONTENT asks for what the compositor shows, which is where
// WebView2 draws: without it the view's area comes out black.
std::expected<void, std::string> write_window_png(const std::string& path) {
    HWND window = launcher_window_handle();
    if (window == nullptr) return std::unexpected(std::string("the launcher window is gone"));
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width <= 0 || height <= 0) return std::unexpected(std::string("the launcher window has no area to draw"));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(window, screen);
    if (memory == nullptr || bitmap == nullptr) {
        const DWORD error = GetLastError();
        if (bitmap != nullptr) DeleteObject(bitmap);
        if (memory != nullptr) DeleteDC(memory);
        return std::unexpected("the launcher window cannot be read: " + windows_error_text(error));
    }
    HGDIOBJ before = SelectObject(memory, bitmap);
    const bool printed = PrintWindow(window, memory, PW_CLIENTONLY | PW_RENDERFULLCONTENT) != FALSE;
    const DWORD error = GetLastError();
    GdiFlush();
    std::vector<unsigned char> pixels(static_cast<const unsigned char*>(bits),
                                      static_cast<const unsigned char*>(bits) + std::size_t(width) * height * 4);
    SelectObject(memory, before);
    DeleteObject(bitmap);
    DeleteDC(memory);
    if (!printed) return std::unexpected("the launcher window cannot be read: " + windows_error_text(error));
    return write_png(path, width, height, pixels);
}

} // namespace

std::string page_settle_listener_script() {
    std::string script = R"js((() => {
  'use strict';
  const webview = window.chrome && window.chrome.webview;
  if (!webview) return;
  const postMessage = webview.postMessage.bind(webview);
  const settled = async () => {)js";
    script += page_settled_script;
    script += R"js(
  };
  webview.addEventListener('message', (event) => {
    const data = event.data;
    if (!data || typeof data !== 'object' || typeof data.settle !== 'number') return;
    settled().then(() => postMessage({ settled: data.settle }),
                   (e) => postMessage({ settled: data.settle, error: String(e && e.message || e) }));
  });
})();)js";
    return script;
}

void report_page_settled(const Json& token, std::optional<std::string> error) {
    if (!token.is_number_unsigned()) return;
    const auto number = token.get<unsigned>();
    if (error) {
        finish(number, std::unexpected("the page did not settle: " + *error));
        return;
    }
    auto found = state().waiting.find(number);
    if (found == state().waiting.end()) return;
    finish(number, write_window_png(found->second.path));
}

void save_launcher_screenshot(std::string path, std::function<void(std::expected<void, std::string>)> done) {
    if (!launcher_window_exists()) {
        done(std::unexpected(std::string("there is no launcher window")));
        return;
    }
    const unsigned token = ++state().last_token;
    const UINT_PTR timer = SetTimer(nullptr, 0, settle_timeout_ms, on_settle_timeout);
    if (timer == 0) log_warning("the screenshot waits without a time limit: " + windows_error_text(GetLastError()));
    state().waiting.emplace(token, Screenshot{std::move(path), std::move(done), timer});
    when_launcher_page_loaded([token] {
        if (!state().waiting.contains(token)) return;
        show_launcher_window();
        focus_launcher_window(0);
        // A hidden page draws no frames: it is asked only once it is shown.
        post_to_launcher_page(to_compact_text(Json{{"settle", token}}));
    });
}

} // namespace kavri::platform
