#!/usr/bin/python3
# A GTK text editor for the host's desktop tests: an application that speaks AT-SPI the way GTK programs
# do, with a peer-to-peer accessibility connection to each reader. It shows one window titled by its
# first argument holding a multi-line text view with the keyboard focus, prints "ready <window id>"
# once the window is shown and "text <content>" after each change of its text, and quits at the end of its
# standard input.
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def main():
    title = sys.argv[1] if len(sys.argv) > 1 else "GTK Peer"
    window = Gtk.Window(title=title)
    window.set_default_size(480, 320)
    window.move(100, 100)
    text = Gtk.TextView()
    window.add(text)
    window.connect("destroy", Gtk.main_quit)

    def announce(*_):
        print("ready %d" % window.get_window().get_xid(), flush=True)
        return False

    window.connect("map-event", announce)
    buffer = text.get_buffer()
    buffer.connect(
        "changed", lambda *_: print("text " + buffer.get_text(*buffer.get_bounds(), False), flush=True))

    def on_input(channel, condition):
        if channel.readline() == "":
            Gtk.main_quit()
            return False
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_input)
    window.show_all()
    text.grab_focus()
    Gtk.main()


main()
