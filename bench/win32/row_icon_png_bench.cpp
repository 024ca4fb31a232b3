// Main-thread time of the first request for a row's icon: what writing its
// PNG costs (which the view's handler used to do on the main thread) and
// what the handler costs now that the PNG is written on the system's pool.
//   tools/with-display tools/wine-run build-win/bench/row_icon_png_bench.exe [ROUNDS]
#include "core/page_assets.h"
#include "core/row_icons.h"
#include "platform/event_loop.h"
#include "platform/win32/page_server_win32.h"
#include "platform/win32/row_icon_png_win32.h"
#include "platform/win32/shell_icon_win32.h"

#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

double median_us(std::vector<double> samples) {
    std::ranges::sort(samples);
    return samples[samples.size() / 2];
}

double since_us(clock_type::time_point start) {
    return std::chrono::duration<double, std::micro>(clock_type::now() - start).count();
}

// The shell's icon of a text file at `side`, with one pixel made to differ
// per round, so that every round is an icon not made before.
kavri::ArgbImage icon_of_round(int side, int round) {
    auto pixels = kavri::platform::file_type_icon_pixels(L"file.txt", side);
    if (!pixels) pixels = kavri::ArgbImage{side, side, std::vector<std::uint32_t>(side * side, 0xff3366aa)};
    pixels->pixels[0] = 0xff000000u | static_cast<std::uint32_t>(round);
    return *pixels;
}

void pump_messages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) DispatchMessageW(&message);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    int no_args = 0;
    char** no_argv = nullptr;
    if (!kavri::platform::init_desktop(no_args, no_argv)) return 1;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    std::printf("side  encode on the main thread (median us)  handler now (median us)\n");
    for (const int side : {20, 30, 40}) {
        std::vector<double> encode, handler;
        int answered = 0;
        for (int round = 0; round < rounds; ++round) {
            const kavri::ArgbImage image = icon_of_round(side, (side * 1000) + round);
            auto start = clock_type::now();
            const auto png = kavri::platform::png_of_argb(image);
            encode.push_back(since_us(start));
            if (!png) {
                std::fprintf(stderr, "no PNG: %s\n", png.error().c_str());
                return 1;
            }
            // Other pixels again, so that the request finds no PNG made.
            kavri::ArgbImage fresh = image;
            fresh.pixels[1] ^= 0x00ffffffu;
            const std::string address = std::string(kavri::platform::win32_page_origin) +
                                        kavri::register_row_icon({.name = {}, .pixels = fresh});
            start = clock_type::now();
            kavri::platform::serve_page_request({}, address, [&](kavri::platform::WebResource) { ++answered; });
            handler.push_back(since_us(start));
        }
        const auto until = clock_type::now() + std::chrono::seconds(30);
        while (answered < rounds && clock_type::now() < until) {
            pump_messages();
            Sleep(1);
        }
        std::printf("%4d  %38.1f  %23.1f  (%d of %d answered)\n", side, median_us(encode), median_us(handler),
                    answered, rounds);
    }
    CoUninitialize();
    return 0;
}
