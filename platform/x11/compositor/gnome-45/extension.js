/* Tobbelin pointer, for GNOME Shell 45 and later.
 *
 * Answers one question on the session bus: where the pointer is. X11
 * programs under XWayland see the pointer only while it is over an X11
 * window; Tobbelin asks here instead, so its eyes follow the pointer over
 * every window. Nothing else is told, and nothing else is listened to. */
import Gio from 'gi://Gio';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

const BUS_NAME = 'invalid.tobbelin.Pointer';
const OBJECT_PATH = '/invalid/tobbelin/Pointer';
const INTERFACE = `<node>
  <interface name="invalid.tobbelin.Pointer">
    <method name="Get">
      <arg name="x" type="i" direction="out"/>
      <arg name="y" type="i" direction="out"/>
    </method>
  </interface>
</node>`;

class PointerService {
    Get() {
        const [x, y] = global.get_pointer();
        return [x, y];
    }
}

export default class PointerExtension extends Extension {
    enable() {
        this._object = Gio.DBusExportedObject.wrapJSObject(INTERFACE, new PointerService());
        this._object.export(Gio.DBus.session, OBJECT_PATH);
        this._name = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
    }

    disable() {
        Gio.bus_unown_name(this._name);
        this._object.unexport();
        this._object = null;
    }
}
