#!/usr/bin/python3
"""A notification server on the session bus that records what it is sent.

    fake_notification_server.py [--never-answer]

Owns org.freedesktop.Notifications, prints "READY", then one JSON line per
Notify call: {"app_name", "app_icon", "summary", "body", "hints"}. With
--never-answer it records the call but never replies, like a server that hangs.
Run it with /usr/bin/python3 (Debian's, which has the GObject bindings).
"""
import json
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>
"""


def main(argv):
    never_answer = "--never-answer" in argv
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    count = [0]
    held = []

    def on_call(connection, sender, path, interface, method, params, invocation):
        if method == "Notify":
            app_name, _, icon, summary, body, _, hints, _ = params.unpack()
            print(json.dumps({"app_name": app_name, "app_icon": icon, "summary": summary, "body": body,
                              "hints": {k: str(v) for k, v in hints.items()}}, ensure_ascii=False), flush=True)
            count[0] += 1
            if never_answer:
                held.append(invocation)
            else:
                invocation.return_value(GLib.Variant("(u)", (count[0],)))
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("fake", "kavri-tests", "1", "1.2")))
        else:
            invocation.return_value(None)

    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    bus.register_object("/org/freedesktop/Notifications", info, on_call, None, None)
    loop = GLib.MainLoop()
    Gio.bus_own_name_on_connection(bus, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE,
                                   lambda *a: print("READY", flush=True), lambda *a: loop.quit())
    loop.run()


if __name__ == "__main__":
    main(sys.argv)
