#!/usr/bin/python3
# Listens on the accessibility bus as a screen reader does and writes, one line each,
# the events one program sends there that a screen reader speaks from: a notification or
# another object shown, a name or a description changed, text inserted, the focus moved,
# an object enabled or checked. Each line holds, separated by tabs: the event, its detail,
# the object's role and the object's name.
#
#   screen_reader_listener.py PROGRAM_NAME SECONDS
#
# Prints "listening" once its listeners are registered. Exits 77 where the AT-SPI
# bindings are missing (Debian's python3-gi and gir1.2-atspi-2.0).
import sys

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
except (ImportError, ValueError) as missing:
    print(f"no AT-SPI bindings: {missing}", flush=True)
    sys.exit(77)

program = sys.argv[1]
seconds = float(sys.argv[2])
EVENTS = [
    "object:announcement",
    "object:state-changed:showing",
    "object:state-changed:focused",
    "object:state-changed:enabled",
    "object:state-changed:checked",
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
    "object:text-changed:insert",
]


def one_line(text):
    return " ".join(str(text).split())


def heard(event):
    try:
        source = event.source
        if source is None or source.get_application().get_name() != program:
            return
        detail = event.any_data if event.type.startswith("object:text-changed") else ""
        print(
            "\t".join(
                [
                    event.type,
                    str(event.detail1),
                    source.get_role_name(),
                    one_line(source.get_name()),
                    one_line(detail),
                ]
            ),
            flush=True,
        )
    except GLib.Error:
        # An object gone before its event is read: no screen reader reads it either.
        pass


listener = Atspi.EventListener.new(heard)
for kind in EVENTS:
    listener.register(kind)
print("listening", flush=True)
GLib.timeout_add(int(seconds * 1000), Atspi.event_quit)
Atspi.event_main()
