"""An accessibility client as a screen reader is one: it listens to every object, window and focus event
on the accessibility bus until it is stopped, so applications send each event they have over the bus."""

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def main():
    listener = Atspi.EventListener.new(lambda event: None)
    for kind in ("object:", "window:", "focus:"):
        listener.register(kind)
    Atspi.event_main()


if __name__ == "__main__":
    main()
