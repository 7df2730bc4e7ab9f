#!/usr/bin/python3
"""Makes a monitor GNOME's primary one, as its Settings do: the monitors stay
where they are. Mutter gives XWayland its own primary monitor and puts it back
when an X11 client changes it.
    gnome_primary.py INDEX    (INDEX counts monitors from the left)"""
import sys

from gi.repository import Gio, GLib

bus = Gio.bus_get_sync(Gio.BusType.SESSION)


def call(method, arguments, reply):
    return bus.call_sync("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                         "org.gnome.Mutter.DisplayConfig", method, arguments,
                         GLib.VariantType(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, 10000, None)


serial, monitors, logical, _ = call("GetCurrentState", None,
                                    "(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})"
                                    ).unpack()
current = {}  # connector -> the id of its mode in use
for (connector, _, _, _), modes, _ in monitors:
    for mode_id, _, _, _, _, _, properties in modes:
        if properties.get("is-current"):
            current[connector] = mode_id
logical.sort(key=lambda m: m[0])
index = int(sys.argv[1])
config = [(x, y, scale, transform, i == index,
           [(monitor[0], current[monitor[0]], {}) for monitor in monitors_there])
          for i, (x, y, scale, transform, _, monitors_there, _) in enumerate(logical)]
call("ApplyMonitorsConfig", GLib.Variant("(uua(iiduba(ssa{sv}))a{sv})", (serial, 1, config, {})),
     None)
