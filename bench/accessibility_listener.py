#!/usr/bin/python3
"""An accessibility client as a screen reader is one: it listens to every object, window and focus event
on the accessibility bus until it is stopped, so applications send each event they have over the bus, and
on each event it reads what a screen reader reads to speak it: the name, role, description and states of
the object the event came from, of its parent and of its children, each a call into the application."""

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# A screen reader looks at the object's neighbourhood, not at a whole list of thousands of rows.
MAX_CHILDREN_READ = 20


def read(accessible):
    accessible.get_name()
    accessible.get_role_name()
    accessible.get_description()
    accessible.get_state_set()


def on_event(event):
    source = event.source
    if source is None:
        return
    # The object may be gone by the time its event is read, as on a real desktop.
    try:
        # Objects cache what they were told; a screen reader asks the application each time.
        source.clear_cache()
        read(source)
        parent = source.get_parent()
        if parent is not None:
            read(parent)
        for index in range(min(source.get_child_count(), MAX_CHILDREN_READ)):
            child = source.get_child_at_index(index)
            if child is not None:
                read(child)
    except GLib.Error:
        pass


def main():
    listener = Atspi.EventListener.new(on_event)
    for kind in ("object:", "window:", "focus:"):
        listener.register(kind)
    Atspi.event_main()


if __name__ == "__main__":
    main()
