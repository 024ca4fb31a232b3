// org.freedesktop.Notifications.Notify, called asynchronously through GDBus.
// libnotify's notify_notification_show is a synchronous call that would
// block the main loop for as long as the server takes to answer.
#include "platform/desktop_notification.h"

#include "core/log.h"
#include "core/product.h"
#include "platform/linux/owned_handles_linux.h"

#include <gio/gio.h>

#include <memory>

namespace kavri::platform {
namespace {

// Long enough for a server that is being started on demand; the main loop
// runs on meanwhile.
constexpr int notify_timeout_ms = 25000;

struct Pending {
    std::string summary;
    std::string body;
};

// The record rides through GLib's callbacks as user data; each step takes it
// back into a unique_ptr and releases it only to hand it on.
void on_notified(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* call_error = nullptr;
    const GVariantOwned reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &call_error));
    const GErrorOwned error(call_error);
    if (!reply)
        log_warning("the desktop notification \"" + pending->summary + "\" was not shown: " + error->message);
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* bus_error = nullptr;
    const GObjectOwned<GDBusConnection> bus(g_bus_get_finish(result, &bus_error));
    const GErrorOwned error(bus_error);
    if (!bus) {
        log_warning("the desktop notification \"" + pending->summary + "\" was not shown: " + error->message);
        return;
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(application_id));
    GVariant* args = g_variant_new("(susssasa{sv}i)", product_name, 0u, application_id, pending->summary.c_str(),
                                   pending->body.c_str(), nullptr, &hints, -1);
    g_dbus_connection_call(bus.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                           "org.freedesktop.Notifications", "Notify", args, G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, notify_timeout_ms, nullptr, on_notified, pending.release());
}

} // namespace

void show_desktop_notification(const std::string& summary, const std::string& body) {
    auto pending = std::make_unique<Pending>(Pending{summary, body});
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, pending.release());
}

} // namespace kavri::platform
