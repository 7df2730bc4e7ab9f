/* Tobbelin pointer, for GNOME Shell 43 and 44.
 *
 * Answers one question on the session bus: where the pointer is. X11
 * programs under XWayland see the pointer only while it is over an X11
 * window; Tobbelin asks here instead, so its eyes follow the pointer over
 * every window. Nothing else is told, and nothing else is listened to. */
const { Gio, GLib } = imports.gi;

const BUS_NAME = 'invalid.tobbelin.Pointer';
const OBJECT_PATH = '/invalid/tobbelin/Pointer';
const INTERFACE = Gio.DBusNodeInfo.new_for_xml(`<node>
  <interface name="invalid.tobbelin.Pointer">
    <method name="Get">
      <arg name="x" type="i" direction="out"/>
      <arg name="y" type="i" direction="out"/>
    </method>
  </interface>
</node>`).interfaces[0];

// Asked once a tick while the program runs: kept to the bare call.
function answer(connection, sender, path, iface, method, parameters, invocation) {
    const [x, y] = global.get_pointer();
    invocation.return_value(new GLib.Variant('(ii)', [x, y]));
}

class Extension {
    enable() {
        this._object = Gio.DBus.session.register_object(OBJECT_PATH, INTERFACE, answer,
            null, null);
        this._name = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
    }

    disable() {
        Gio.bus_unown_name(this._name);
        Gio.DBus.session.unregister_object(this._object);
    }
}

function init() {
    return new Extension();
}
