#!/usr/bin/python3
"""org.freedesktop.Notifications for the tests' GNOME sessions, taken before
the Shell starts (GNOME Shell 43 headless has no server; 48 has one of its
own, whose buttons a test cannot press). Usage: notifications.py FOLDER.
Appends each notification to FOLDER/notifications as one JSON line (id,
summary, body, actions). On SIGUSR1 reads "ID KEY" from FOLDER/invoke and
says the action KEY of notification ID was clicked, and that it closed."""
import json
import os
import signal
import sys

from gi.repository import Gio, GLib

folder = sys.argv[1]
XML = """<node><interface name="org.freedesktop.Notifications">
<method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/>
<arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
<arg type="as" direction="in"/><arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
<arg type="u" direction="out"/></method>
<method name="GetCapabilities"><arg type="as" direction="out"/></method>
</interface></node>"""
shown = [0]
bus = Gio.bus_get_sync(Gio.BusType.SESSION)


def call(connection, sender, path, interface, method, parameters, invocation):
    if method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
        return
    _, _, _, summary, body, actions, _, _ = parameters.unpack()
    shown[0] += 1
    with open(os.path.join(folder, "notifications"), "a") as out:
        out.write(json.dumps({"id": shown[0], "summary": summary, "body": body,
                              "actions": actions}) + "\n")
    invocation.return_value(GLib.Variant("(u)", (shown[0],)))


def invoke():
    with open(os.path.join(folder, "invoke")) as f:
        number, key = f.read().split()
    path, name = "/org/freedesktop/Notifications", "org.freedesktop.Notifications"
    bus.emit_signal(None, path, name, "ActionInvoked", GLib.Variant("(us)", (int(number), key)))
    bus.emit_signal(None, path, name, "NotificationClosed", GLib.Variant("(uu)", (int(number), 2)))
    bus.flush_sync(None)
    return GLib.SOURCE_CONTINUE


bus.register_object("/org/freedesktop/Notifications",
                    Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], call, None, None)
reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                      "RequestName", GLib.Variant("(su)", ("org.freedesktop.Notifications", 0)),
                      None, Gio.DBusCallFlags.NONE, -1, None)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, invoke)
with open(os.path.join(folder, "notifications.pid"), "w") as f:
    f.write(str(os.getpid()))
GLib.MainLoop().run()
