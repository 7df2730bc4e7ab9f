#!/usr/bin/python3
"""A native Wayland window for the tests: GTK 4 on its Wayland backend,
maximized, one flat colour (magenta) all over, so a screenshot shows where it
is. Runs until killed."""
import os

os.environ["GDK_BACKEND"] = "wayland"
import gi

gi.require_version("Gtk", "4.0")
from gi.repository import Gtk  # noqa: E402

CSS = b"window, window * { background: #ff00ff; }"


def show(app):
    style = Gtk.CssProvider()
    style.load_from_data(CSS)
    window = Gtk.ApplicationWindow(application=app, title="native")
    Gtk.StyleContext.add_provider_for_display(
        window.get_display(), style, Gtk.STYLE_PROVIDER_PRIORITY_USER)
    window.set_decorated(False)
    window.maximize()
    window.present()


app = Gtk.Application(application_id="invalid.tobbelin.NativeWindow")
app.connect("activate", show)
app.run(None)
