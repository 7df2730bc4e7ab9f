#!/usr/bin/python3
"""A native Wayland window for the tests: GTK 4 on its Wayland backend,
maximized, one flat colour all over (magenta, or the first colour given as
RRGGBB), so a screenshot shows where it is. Each SIGUSR1 turns it to the next
colour given. Prints "pressed X Y" for each press of a button on it. Runs
until killed.
  native_window.py [--band] [RRGGBB...]
--band: not maximized but as wide as the first monitor and half as high,
where the compositor places it."""
import os
import signal
import sys

os.environ["GDK_BACKEND"] = "wayland"
import gi

gi.require_version("Gtk", "4.0")
from gi.repository import GLib, Gtk  # noqa: E402

band = sys.argv[1:2] == ["--band"]
colours = sys.argv[2 if band else 1:] or ["ff00ff"]
style = Gtk.CssProvider()


def paint(index):
    css = "window, window * { background: #%s; }" % colours[index % len(colours)]
    style.load_from_data(css.encode())


def show(app):
    window = Gtk.ApplicationWindow(application=app, title="native")
    Gtk.StyleContext.add_provider_for_display(
        window.get_display(), style, Gtk.STYLE_PROVIDER_PRIORITY_USER)
    window.set_decorated(False)
    click = Gtk.GestureClick()
    click.connect("pressed", lambda gesture, n, x, y: print(
        "pressed %d %d" % (x, y), flush=True))
    window.add_controller(click)
    if band:
        area = window.get_display().get_monitors().get_item(0).get_geometry()
        window.set_default_size(area.width, area.height // 2)
    else:
        window.maximize()
    window.present()


shown = [0]


def next_colour():
    shown[0] += 1
    paint(shown[0])
    return GLib.SOURCE_CONTINUE


paint(0)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, next_colour)
app = Gtk.Application(application_id="invalid.tobbelin.NativeWindow",
                      flags=0)
app.connect("activate", show)
app.run(None)
