// Owning pointers for the handles of GLib, GObject and Xlib, so that every
// handle is released on every path by the one who holds it, never by hand.
#pragma once

#include <X11/Xlib.h>
#include <glib-object.h>
#include <unistd.h>

#include <memory>
#include <utility>

namespace kavri::platform {

/// Calls `release` on the pointer, whatever it returns.
template <auto release>
struct Releaser {
    template <typename T>
    void operator()(T* handle) const {
        release(handle);
    }
};

using OwnedDisplay = std::unique_ptr<Display, Releaser<XCloseDisplay>>;
/// Memory Xlib hands out (property data, atom names, class hints).
template <typename T>
using XOwned = std::unique_ptr<T, Releaser<XFree>>;
template <typename T>
using GObjectOwned = std::unique_ptr<T, Releaser<g_object_unref>>;
using GCharOwned = std::unique_ptr<char, Releaser<g_free>>;
using GErrorOwned = std::unique_ptr<GError, Releaser<g_error_free>>;
using GBytesOwned = std::unique_ptr<GBytes, Releaser<g_bytes_unref>>;
using GVariantOwned = std::unique_ptr<GVariant, Releaser<g_variant_unref>>;

/// A file descriptor, closed with its owner.
class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : m_fd(fd) {}
    OwnedFd(OwnedFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~OwnedFd() {
        if (m_fd >= 0) close(m_fd);
    }
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace kavri::platform
