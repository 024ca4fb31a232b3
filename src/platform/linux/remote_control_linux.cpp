// The remote control on D-Bus through GDBus: the program owns the name
// asynchronously and exports one object with four methods; the command-line
// side makes one synchronous call and exits.
#include "platform/remote_control.h"

#include "core/log.h"
#include "core/product.h"
#include "platform/linux/owned_handles_linux.h"

#include <gio/gio.h>

#include <memory>
#include <string>

namespace kavri::platform {
namespace {

constexpr const char* object_path = "/dev/kavri/Kavri";
// How long `kavri --toggle` waits for a copy that is busy (a long file
// search holds its main loop) before it gives up.
constexpr int call_timeout_ms = 10000;

std::string introspection_xml() {
    return std::string("<node><interface name='") + application_id +
           "'>"
           "<method name='Toggle'/><method name='Show'/><method name='Hide'/><method name='Quit'/>"
           "</interface></node>";
}

const char* method_name(RemoteRequest request) {
    switch (request) {
    case RemoteRequest::toggle: return "Toggle";
    case RemoteRequest::show: return "Show";
    case RemoteRequest::hide: return "Hide";
    case RemoteRequest::quit: return "Quit";
    }
    return "Toggle";
}

struct RemoteControlState {
    std::function<void(RemoteRequest)> on_request;
    std::unique_ptr<GDBusNodeInfo, Releaser<g_dbus_node_info_unref>> node;
    guint owner = 0;
    // The object that answers the requests, once the bus is there.
    GObjectOwned<GDBusConnection> connection;
    guint object = 0;
    bool lost = false;
};

RemoteControlState& state() {
    static RemoteControlState s;
    return s;
}

void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                    GDBusMethodInvocation* invocation, gpointer) {
    for (auto request : {RemoteRequest::toggle, RemoteRequest::show, RemoteRequest::hide, RemoteRequest::quit}) {
        if (g_strcmp0(method, method_name(request)) != 0) continue;
        // Answer first: the caller only needs to know the request arrived.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        if (state().on_request) state().on_request(request);
        return;
    }
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s",
                                          method);
}

const GDBusInterfaceVTable vtable = {on_method_call, nullptr, nullptr, {}};

void on_bus_acquired(GDBusConnection* connection, const gchar*, gpointer) {
    GError* register_error = nullptr;
    auto& s = state();
    s.object = g_dbus_connection_register_object(connection, object_path, s.node->interfaces[0], &vtable, nullptr,
                                                 nullptr, &register_error);
    if (s.object != 0) s.connection.reset(G_DBUS_CONNECTION(g_object_ref(connection)));
    if (const GErrorOwned error(register_error); error)
        log_warning(std::string("kavri --toggle will not reach this copy: ") + error->message);
}

void on_name_acquired(GDBusConnection*, const gchar* name, gpointer) {
    if (!state().lost) return;
    state().lost = false;
    log_info(std::string("the bus name ") + name + " has come to this copy; kavri --toggle reaches it now");
}

void on_name_lost(GDBusConnection* connection, const gchar* name, gpointer) {
    state().lost = true;
    if (connection == nullptr)
        log_warning("no session bus: kavri --toggle will not reach this copy");
    else
        log_info(std::string("the bus name ") + name +
                 " is owned by another process; kavri --toggle reaches that one, not this copy");
}

} // namespace

void start_remote_control(std::function<void(RemoteRequest)> on_request) {
    auto& s = state();
    s.on_request = std::move(on_request);
    if (s.node != nullptr) return;
    s.node.reset(g_dbus_node_info_new_for_xml(introspection_xml().c_str(), nullptr));
    // Neither replacing an owner nor letting a later copy replace this one:
    // the first copy keeps the name for as long as it runs. A later copy
    // waits in the bus's queue and takes the name over when the first ends.
    s.owner = g_bus_own_name(G_BUS_TYPE_SESSION, application_id, G_BUS_NAME_OWNER_FLAGS_NONE, on_bus_acquired,
                             on_name_acquired, on_name_lost, nullptr, nullptr);
}

void stop_remote_control() {
    auto& s = state();
    if (s.object != 0) g_dbus_connection_unregister_object(s.connection.get(), s.object);
    if (s.owner != 0) g_bus_unown_name(s.owner);
    s.object = 0;
    s.owner = 0;
    s.connection.reset();
    s.node.reset();
    s.on_request = nullptr;
    s.lost = false;
}

std::expected<void, std::string> send_remote_request(RemoteRequest request) {
    GError* bus_error = nullptr;
    const GObjectOwned<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &bus_error));
    if (!bus)
        return std::unexpected(std::string("cannot reach the session bus: ") + GErrorOwned(bus_error)->message);
    GError* call_error = nullptr;
    const GVariantOwned reply(g_dbus_connection_call_sync(
        bus.get(), application_id, object_path, application_id, method_name(request), nullptr, nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, call_timeout_ms, nullptr, &call_error));
    const GErrorOwned error(call_error);
    if (reply) return {};
    if (g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
        g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER))
        return std::unexpected(std::string("no kavri is running (nothing owns ") + application_id +
                               " on the session bus)");
    return std::unexpected(std::string("the running kavri did not take the request: ") + error->message);
}

} // namespace kavri::platform
