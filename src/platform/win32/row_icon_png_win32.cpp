/*
 * Encodes 32-bit ARGB pixels as a PNG in memory with the Windows Imaging Component. One HRESULT
 * runs through the steps: each is tried only while the earlier ones succeeded, so the first
 * failure skips the rest and supplies the error text. The encoder writes into a memory stream,
 * whose bytes are copied into the result before the stream is released.
 */
#include "platform/win32/row_icon_png_win32.h"

#include "platform/win32/windows_error_win32.h"

#include <windows.h>

#include <objbase.h>
#include <wincodec.h>

namespace kavri::platform {
namespace {

// Owns one COM reference and releases it at the end of the scope. Calls fill it through &p, which
// must still be null then, or the old reference would leak; a copy would release twice.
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

} // namespace

std::expected<std::string, std::string> png_of_argb(const ArgbImage& image) {
    // WritePixels reads width * height values, so the count must match exactly: 16 x 16 needs 256.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return std::unexpected(std::string("an icon without pixels"));
    // COM stays as the thread had it; a thread without it gets it for the call.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::expected<std::string, std::string> png = std::unexpected(std::string());
    {
        // This inner scope releases every interface before CoUninitialize below.
        Released<IWICImagingFactory> factory;
        HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_IWICImagingFactory, reinterpret_cast<void**>(&factory.p));
        Released<IStream> memory;
        // TRUE makes the stream free its memory block on the last release, so the handle fetched
        // later is not freed here.
        if (SUCCEEDED(result)) result = CreateStreamOnHGlobal(nullptr, TRUE, &memory.p);
        Released<IWICBitmapEncoder> encoder;
        if (SUCCEEDED(result)) result = factory.p->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder.p);
        if (SUCCEEDED(result)) result = encoder.p->Initialize(memory.p, WICBitmapEncoderNoCache);
        Released<IWICBitmapFrameEncode> frame;
        if (SUCCEEDED(result)) result = encoder.p->CreateNewFrame(&frame.p, nullptr);
        if (SUCCEEDED(result)) result = frame.p->Initialize(nullptr);
        if (SUCCEEDED(result))
            result = frame.p->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height));
        // ARGB values in memory are the bytes B, G, R, A.
        WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
        if (SUCCEEDED(result)) result = frame.p->SetPixelFormat(&format);
        // SetPixelFormat writes back the format the encoder chose; with another one the bytes
        // would be misread.
        if (SUCCEEDED(result) && format != GUID_WICPixelFormat32bppBGRA) result = E_UNEXPECTED;
        // Rows have no padding: 16 pixels make 64 bytes.
        const auto stride = static_cast<UINT>(image.width) * 4;
        if (SUCCEEDED(result))
            result = frame.p->WritePixels(static_cast<UINT>(image.height), stride,
                                          stride * static_cast<UINT>(image.height),
                                          reinterpret_cast<BYTE*>(const_cast<std::uint32_t*>(image.pixels.data())));
        // The frame must be committed before its encoder.
        if (SUCCEEDED(result)) result = frame.p->Commit();
        if (SUCCEEDED(result)) result = encoder.p->Commit();
        HGLOBAL bytes = nullptr;
        if (SUCCEEDED(result)) result = GetHGlobalFromStream(memory.p, &bytes);
        if (SUCCEEDED(result)) {
            STATSTG stat{};
            // The block can be larger than the PNG, so the length comes from the stream.
            result = memory.p->Stat(&stat, STATFLAG_NONAME);
            const void* data = SUCCEEDED(result) ? GlobalLock(bytes) : nullptr;
            if (data != nullptr) {
                png = std::string(static_cast<const char*>(data), static_cast<std::size_t>(stat.cbSize.QuadPart));
                GlobalUnlock(bytes);
            } else if (SUCCEEDED(result)) {
                result = E_OUTOFMEMORY;
            }
        }
        if (FAILED(result)) png = std::unexpected(windows_error_text(static_cast<DWORD>(result)));
    }
    // S_FALSE, for COM already set up, counts as success and needs this call too.
    if (SUCCEEDED(com)) CoUninitialize();
    return png;
}

} // namespace kavri::platform
