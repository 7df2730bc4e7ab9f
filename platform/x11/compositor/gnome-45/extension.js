/* Tobbelin pointer, for GNOME Shell 45 and later.
 *
 * Tells Tobbelin on the session bus where the pointer is. X11 programs under
 * XWayland see the pointer only while it is over an X11 window; Tobbelin
 * asks to be told here instead (Watch), and is told each time the pointer
 * moves, so its eyes follow the pointer over every window. Nothing else is
 * told, and nothing else is listened to. */
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

const BUS_NAME = 'invalid.tobbelin.Pointer';
const OBJECT_PATH = '/invalid/tobbelin/Pointer';
const SINK_INTERFACE = 'invalid.tobbelin.PointerSink';
const INTERFACE = Gio.DBusNodeInfo.new_for_xml(`<node>
  <interface name="invalid.tobbelin.Pointer">
    <method name="Get">
      <arg name="x" type="i" direction="out"/>
      <arg name="y" type="i" direction="out"/>
    </method>
    <method name="Watch"/>
  </interface>
</node>`).interfaces[0];

// The programs that asked to be told, by their unique bus names. A position
// goes to one only once it has answered the last: never more calls than it
// looks at, and none while the pointer is still.
class Watchers {
    constructor() {
        this._watchers = new Map();
    }

    add(name) {
        let watcher = this._watchers.get(name);
        if (!watcher) {
            watcher = {busy: false, moved: false};
            // A unique name never comes back: once it goes, so does its entry.
            watcher.id = Gio.bus_watch_name_on_connection(Gio.DBus.session, name,
                Gio.BusNameWatcherFlags.NONE, null, () => this._remove(name));
            this._watchers.set(name, watcher);
        }
        this._push(name, watcher);
    }

    moved() {
        for (const [name, watcher] of this._watchers)
            this._push(name, watcher);
    }

    clear() {
        for (const watcher of this._watchers.values())
            Gio.bus_unwatch_name(watcher.id);
        this._watchers.clear();
    }

    _remove(name) {
        const watcher = this._watchers.get(name);
        if (!watcher)
            return;
        Gio.bus_unwatch_name(watcher.id);
        this._watchers.delete(name);
    }

    _push(name, watcher) {
        if (watcher.busy) {
            watcher.moved = true;
            return;
        }
        const [x, y] = global.get_pointer();
        watcher.busy = true;
        watcher.moved = false;
        Gio.DBus.session.call(name, OBJECT_PATH, SINK_INTERFACE, 'Update',
            new GLib.Variant('(ii)', [x, y]), null, Gio.DBusCallFlags.NONE, -1, null,
            (connection, result) => {
                try {
                    connection.call_finish(result);
                } catch (e) {
                    // Gone (its name's watch removes it), or slow: the next
                    // move tries again.
                }
                watcher.busy = false;
                if (watcher.moved && this._watchers.get(name) === watcher)
                    this._push(name, watcher);
            });
    }
}

function answer(watchers, sender, method, invocation) {
    if (method === 'Watch') {
        invocation.return_value(null);
        watchers.add(sender);
        return;
    }
    // Get: asked by programs that do not watch.
    const [x, y] = global.get_pointer();
    invocation.return_value(new GLib.Variant('(ii)', [x, y]));
}

export default class PointerExtension extends Extension {
    enable() {
        this._watchers = new Watchers();
        this._object = Gio.DBus.session.register_object(OBJECT_PATH, INTERFACE,
            (connection, sender, path, iface, method, parameters, invocation) =>
                answer(this._watchers, sender, method, invocation),
            null, null);
        this._name = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
        // The backend's tracker where there is one (GNOME 46 and later; the
        // display's before); it reports motion only while asked to track.
        this._tracker = global.backend?.get_cursor_tracker?.() ??
            Meta.CursorTracker.get_for_display(global.display);
        this._tracker.track_position?.();
        this._moved = this._tracker.connect('position-invalidated',
            () => this._watchers.moved());
    }

    disable() {
        this._tracker.disconnect(this._moved);
        this._tracker.untrack_position?.();
        this._watchers.clear();
        Gio.bus_unown_name(this._name);
        Gio.DBus.session.unregister_object(this._object);
    }
}
