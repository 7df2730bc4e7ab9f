/* The body of the Tobbelin pointer extension, the same for every GNOME Shell:
 * each form (gnome-43/, gnome-45/) wraps it in the module system its Shell
 * loads and names Gio, GLib and Meta before it.
 *
 * Tells a running Tobbelin where the pointer is. X11 programs under XWayland
 * see the pointer only while it is over an X11 window; Tobbelin asks to be
 * told here instead (Watch), and is told each time the pointer moves, so its
 * eyes follow the pointer over every window.
 *
 * Only Tobbelin is told: the object lives on a connection of its own to the
 * session bus (never on the Shell's, so nothing answers under the Shell's
 * names), has no method that returns the position, and takes Watch only
 * from a process that shows a Tobbelin window, for a few at a time. */

const BUS_NAME = 'invalid.tobbelin.Pointer';
const OBJECT_PATH = '/invalid/tobbelin/Pointer';
const SINK_INTERFACE = 'invalid.tobbelin.PointerSink';
// One Tobbelin runs per installed copy: room for a second copy, no more.
const MAX_WATCHERS = 2;
const WINDOW_CLASS = 'tobbelin';
const INTERFACE = Gio.DBusNodeInfo.new_for_xml(`<node>
  <interface name="invalid.tobbelin.Pointer">
    <method name="Watch"/>
  </interface>
</node>`).interfaces[0];

// Whether the process `pid` shows a Tobbelin window.
function showsTobbelin(pid) {
    return pid > 0 && global.display.list_all_windows().some(window =>
        window.get_pid() === pid && window.get_wm_class() === WINDOW_CLASS);
}

// The programs that watch, by their unique bus names. A position goes to one
// only once it has answered the last: never more calls than it looks at, and
// none while the pointer is still. `where` tells the position and the size
// of the space it counts in.
class Watchers {
    constructor(bus, where) {
        this._bus = bus;
        this._where = where;
        this._watchers = new Map();
    }

    get size() {
        return this._watchers.size;
    }

    has(name) {
        return this._watchers.has(name);
    }

    add(name) {
        let watcher = this._watchers.get(name);
        if (!watcher) {
            watcher = {busy: false, moved: false};
            // A unique name never comes back: once it goes, so does its entry.
            watcher.id = Gio.bus_watch_name_on_connection(this._bus, name,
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
        watcher.busy = true;
        watcher.moved = false;
        this._bus.call(name, OBJECT_PATH, SINK_INTERFACE, 'Update',
            new GLib.Variant('(dddd)', this._where()), null, Gio.DBusCallFlags.NONE, -1, null,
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

class PointerService {
    start() {
        this._cancellable = new Gio.Cancellable();
        // The backend's tracker where there is one (GNOME 46 and later; the
        // display's before); it reports motion only while asked to track.
        this._tracker = global.backend?.get_cursor_tracker?.() ??
            Meta.CursorTracker.get_for_display(global.display);
        Gio.DBusConnection.new_for_address(
            Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, null),
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
                Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            null, this._cancellable, (source, result) => {
                try {
                    this._connected(Gio.DBusConnection.new_for_address_finish(result));
                } catch (e) {
                    if (!e.matches(Gio.IOErrorEnum, Gio.IOErrorEnum.CANCELLED))
                        logError(e, 'Tobbelin pointer: no session bus');
                }
            });
    }

    stop() {
        this._cancellable.cancel();
        if (!this._bus)
            return;
        this._tracker.disconnect(this._moved);
        this._tracker.untrack_position?.();
        this._watchers.clear();
        Gio.bus_unown_name(this._name);
        this._bus.unregister_object(this._object);
        this._bus.close(null, null);
        this._bus = null;
    }

    _connected(bus) {
        this._bus = bus;
        // The tracker's position keeps its fraction, which X11 programs
        // that scale themselves see (XWayland's native scaling); the Shell's
        // global coordinates span the screen's size, which tells the program
        // how XWayland's root lies on them.
        this._watchers = new Watchers(bus, () => {
            const [point] = this._tracker.get_pointer();
            return [point.x, point.y, global.screen_width, global.screen_height];
        });
        this._object = bus.register_object(OBJECT_PATH, INTERFACE,
            (connection, sender, path, iface, method, parameters, invocation) =>
                this._watch(sender, invocation),
            null, null);
        this._name = Gio.bus_own_name_on_connection(bus, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
        this._tracker.track_position?.();
        this._moved = this._tracker.connect('position-invalidated',
            () => this._watchers.moved());
    }

    // Watch: the caller's process must show a Tobbelin window. A program
    // that asks before the Shell knows its window asks again a while later.
    _watch(sender, invocation) {
        this._bus.call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
            'GetConnectionUnixProcessID', new GLib.Variant('(s)', [sender]),
            new GLib.VariantType('(u)'), Gio.DBusCallFlags.NONE, -1, this._cancellable,
            (connection, result) => {
                let pid = 0;
                try {
                    [pid] = connection.call_finish(result).deepUnpack();
                } catch (e) {
                    // Gone already, or the extension is being disabled.
                }
                if (!this._bus)
                    return;
                if (!showsTobbelin(pid)) {
                    invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
                        'only a process that shows a Tobbelin window may watch');
                } else if (!this._watchers.has(sender) && this._watchers.size >= MAX_WATCHERS) {
                    invocation.return_dbus_error('org.freedesktop.DBus.Error.LimitsExceeded',
                        `${MAX_WATCHERS} programs watch already`);
                } else {
                    invocation.return_value(null);
                    this._watchers.add(sender);
                }
            });
    }
}
