#!/usr/bin/python3
"""A stand-in for a desktop's tray host on the session bus, and a client of
the menus that tray items export (com.canonical.dbusmenu).

    fake_tray_host.py watch                  own org.kde.StatusNotifierWatcher; print
                                             "READY", then "ITEM <bus name> <object path>"
                                             for every item that registers
    fake_tray_host.py layout BUS PATH        print the item's menu as JSON
    fake_tray_host.py click BUS PATH LABEL…  click the item reached by these labels
    fake_tray_host.py event BUS PATH ID      click the item with this dbusmenu id
    fake_tray_host.py middle BUS PATH        a middle click on the icon

Run it with /usr/bin/python3 (Debian's, which has the GObject bindings).
"""
import json
import sys

from gi.repository import Gio, GLib

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""
WATCHER = "org.kde.StatusNotifierWatcher"


def watch():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    items = []

    def on_call(connection, sender, path, interface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            service = params.unpack()[0]
            # Items register an object path; their bus name is the sender.
            name, obj = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
            items.append(f"{name}{obj}")
            print(f"ITEM {name} {obj}", flush=True)
            connection.emit_signal(None, "/StatusNotifierWatcher", WATCHER, "StatusNotifierItemRegistered",
                                   GLib.Variant("(s)", (f"{name}{obj}",)))
        invocation.return_value(None)

    def on_get(connection, sender, path, interface, name):
        return {"RegisteredStatusNotifierItems": GLib.Variant("as", items),
                "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
                "ProtocolVersion": GLib.Variant("i", 0)}[name]

    info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
    bus.register_object("/StatusNotifierWatcher", info, on_call, on_get, None)
    loop = GLib.MainLoop()
    Gio.bus_own_name_on_connection(bus, WATCHER, Gio.BusNameOwnerFlags.NONE,
                                   lambda *_: print("READY", flush=True), lambda *_: loop.quit())
    loop.run()


def call(bus_name, path, interface, method, args, reply_type=None):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    return bus.call_sync(bus_name, path, interface, method, args,
                         GLib.VariantType.new(reply_type) if reply_type else None,
                         Gio.DBusCallFlags.NONE, 5000, None)


def menu_path(bus_name, item_path):
    reply = call(bus_name, item_path, "org.freedesktop.DBus.Properties", "Get",
                 GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")), "(v)")
    return reply.unpack()[0]


def tree(node):
    item_id, props, children = node
    entry = {"id": item_id, "label": props.get("label", ""), "visible": props.get("visible", True),
             "enabled": props.get("enabled", True), "type": props.get("type", "standard"),
             "children": [tree(child) for child in children]}
    if props.get("children-display") == "submenu":
        entry["submenu"] = True
    return entry


def layout(bus_name, item_path):
    path = menu_path(bus_name, item_path)
    # Submenus are filled when they are about to be shown, as a real host does.
    root = call(bus_name, path, "com.canonical.dbusmenu", "GetLayout",
                GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))").unpack()[1]
    for child in root[2]:
        if child[1].get("children-display") == "submenu":
            call(bus_name, path, "com.canonical.dbusmenu", "AboutToShow", GLib.Variant("(i)", (child[0],)), "(b)")
    root = call(bus_name, path, "com.canonical.dbusmenu", "GetLayout",
                GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))").unpack()[1]
    return tree(root)


def visible_children(entry):
    return [c for c in entry["children"] if c["visible"]]


def clicked(bus_name, item_path, item_id):
    call(bus_name, menu_path(bus_name, item_path), "com.canonical.dbusmenu", "Event",
         GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("i", 0), 0)))


def click(bus_name, item_path, labels):
    entry = layout(bus_name, item_path)
    for label in labels:
        matches = [c for c in visible_children(entry) if c["label"] == label]
        if not matches:
            sys.exit(f"no menu item labelled {label!r}")
        entry = matches[0]
    clicked(bus_name, item_path, entry["id"])


def main(argv):
    command = argv[1] if len(argv) > 1 else "watch"
    if command == "watch":
        watch()
    elif command == "layout":
        print(json.dumps(layout(argv[2], argv[3]), ensure_ascii=False))
    elif command == "click":
        click(argv[2], argv[3], argv[4:])
    elif command == "event":
        clicked(argv[2], argv[3], int(argv[4]))
    elif command == "middle":
        call(argv[2], argv[3], "org.kde.StatusNotifierItem", "SecondaryActivate", GLib.Variant("(ii)", (0, 0)))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
