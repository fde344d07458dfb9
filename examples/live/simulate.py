#!/usr/bin/env python3
"""An example simulation: moves the basicstage harbour's objects and streams them to stagehost.

Start the host first, for example

    stagehost --stage basicstage --stage-dir examples/basicstage \
        --scenario examples/basicstage/scenario.xml --listen 5000 --window

then run `examples/live/simulate.py --connect 127.0.0.1:5000`. Ten times a second the script
sends the whole scenario as one snapshot; the host prints and shows what it read. Patrol
boats go round in circles, cargo ships and trucks to and fro along a line, buoys bob, cranes
stand. Every "selected <identifier>" line the host sends back is printed.

Standard library only.
"""

import argparse
import math
import os
import socket
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape, quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
SCENARIO = os.path.join(HERE, "..", "basicstage", "scenario.xml")


def load(path):
    """The scenario's information entries and its objects, as read from the file."""
    root = ET.parse(path).getroot()
    entries, objects = [], []
    for element in root:
        if element.tag != "object":
            entries.append((element.tag, element.text or ""))
            continue
        fields = {child.tag: child.text or "" for child in element}
        start = [float(v) for v in fields.get("translation", "0:0:0").split(":")]
        objects.append((element.get("object_id"), element.get("object_type"), start, fields))
    return entries, objects


def place(kind, start, index, t):
    """Where an object of this kind is at simulated time t (seconds), and its velocity."""
    x, y, z = start
    phase = index * 1.3
    if kind == "patrol_boat":  # circles of 4 units, once every 20 s
        w = 2 * math.pi / 20
        a = w * t + phase
        position = (x + 4 * math.cos(a), y, z + 4 * math.sin(a))
        return position, (-4 * w * math.sin(a), 0, 4 * w * math.cos(a))
    if kind in ("cargo_ship", "truck"):  # to and fro along a line, once every 30 s or 12 s
        reach, period = (6, 30) if kind == "cargo_ship" else (3, 12)
        w = 2 * math.pi / period
        a = w * t + phase
        return (x + reach * math.sin(a), y, z), (reach * w * math.cos(a), 0, 0)
    if kind == "buoy":  # bobbing, once every 4 s
        w = 2 * math.pi / 4
        a = w * t + phase
        return (x, y + 0.3 * math.sin(a), z), (0, 0.3 * w * math.cos(a), 0)
    return (x, y, z), (0, 0, 0)


def triple(values):
    return ":".join(f"{v:.3f}" for v in values)


def snapshot(entries, objects, t, first):
    """The whole scenario at time t. The information entries (title, terrain) stay in force
    once read, so only the first snapshot carries them: the host loads the terrain once."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<scenario>"]
    if first:
        lines += [f"  <{tag}>{escape(text)}</{tag}>" for tag, text in entries]
    for index, (ident, kind, start, fields) in enumerate(objects):
        position, velocity = place(kind, start, index, t)
        lines.append(f"  <object object_id={quoteattr(ident)} object_type={quoteattr(kind)}>")
        moved = dict(fields, translation=triple(position), velocity=triple(velocity))
        for tag, text in moved.items():
            lines.append(f"    <{tag}>{escape(text)}</{tag}>")
        lines.append("  </object>")
    lines.append("</scenario>\n")
    return "\n".join(lines).encode("utf-8")


def connect(args):
    """Connects to the host, trying again for --wait seconds while it is not listening yet."""
    give_up = time.monotonic() + args.wait
    while True:
        try:
            if args.local:
                # A bare name is a socket in the temporary folder, as the host makes it.
                path = os.path.join(tempfile.gettempdir(), args.local)
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                s.connect(path)
                return s
            host, _, port = args.connect.rpartition(":")
            return socket.create_connection((host.strip("[]") or "127.0.0.1", int(port)))
        except OSError:
            if time.monotonic() > give_up:
                raise
            time.sleep(0.2)


def listen_for_selection(s):
    """Prints every selection line the host sends, until it closes the connection."""
    pending = b""
    while True:
        try:
            data = s.recv(4096)
        except OSError:  # the host went away
            return
        if not data:
            return
        pending += data
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            if line.startswith(b"selected "):
                print("selected:", line[9:].decode("utf-8") or "(nothing)", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    where = parser.add_mutually_exclusive_group()
    option = parser.add_argument
    where.add_argument("--connect", default="127.0.0.1:5000", metavar="HOST:PORT",
                       help="the host's --listen address (default %(default)s)")
    where.add_argument("--local", metavar="NAME",
                       help="the host's --listen-local name, or the socket's path")
    option("--scenario", default=SCENARIO,
           help="the scenario whose objects move (default: the basicstage one)")
    option("--rate", type=float, default=10, help="snapshots a second (default %(default)s)")
    option("--count", type=int, help="snapshots to send, then leave")
    option("--duration", type=float, help="seconds to run (default: until the host goes)")
    option("--start", type=float, default=0, help="simulated time of the first snapshot, s")
    option("--write", metavar="FILE", help="write the first snapshot to FILE, send nothing")
    option("--wait", type=float, default=10,
           help="seconds to wait for the host to listen (default %(default)s)")
    option("--verbose", action="store_true", help="print every snapshot sent")
    args = parser.parse_args()

    entries, objects = load(args.scenario)
    if args.write:
        with open(args.write, "wb") as out:
            out.write(snapshot(entries, objects, args.start, True))
        return 0
    count = args.count
    if count is None and args.duration is not None:
        count = round(args.duration * args.rate)

    try:
        s = connect(args)
    except OSError as error:
        print(f"cannot connect to the host: {error}", file=sys.stderr)
        return 1
    listener = threading.Thread(target=listen_for_selection, args=(s,), daemon=True)
    listener.start()
    sent = 0
    began = time.monotonic()
    try:
        while count is None or sent < count:
            t = args.start + sent / args.rate
            document = snapshot(entries, objects, t, sent == 0)
            s.sendall(b"scenario %d\n" % len(document) + document)
            sent += 1
            if args.verbose:
                print(f"sent snapshot {sent} at t = {t:.1f} s, {len(document)} bytes", flush=True)
            # Keep to the rate: wait for the next snapshot's time.
            time.sleep(max(0.0, began + sent / args.rate - time.monotonic()))
    except (BrokenPipeError, ConnectionResetError):
        print("the host has gone", flush=True)
        return 0
    except KeyboardInterrupt:
        pass
    # Leave cleanly: the host reads everything sent, then closes its side.
    s.shutdown(socket.SHUT_WR)
    listener.join(10)
    s.close()
    if args.verbose:
        print(f"sent {sent} snapshots", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
