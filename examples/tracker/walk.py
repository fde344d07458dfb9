#!/usr/bin/env python3
"""walk.py: a tracker simulator that walks a head around a CAVE and sends its datagrams.

The head walks a circle or a square inside a 3 m cube standing on the floor (y = 0) around
the vertical axis (tracker space, metres, y up), as examples/screens/cave.json has it, always
looking at the cube's middle line; a flystick is held in front of it, a little lower. Each
datagram says the frame ("fr"), the time ("ts"), the head as body 1 ("6d") and the flystick
as flystick 0 ("6df2", two buttons), as the example layouts bind them, with positions in
millimetres and rotations column by column, lines ending with CR LF. With --layout, the head
walks a small path around that layout's head, looking ahead (-z), with its binding's ids.

    python3 examples/tracker/walk.py --port 5000 --duration 10 --press 0@2 --press 1@4:0.5
"""

import argparse
import json
import math
import socket
import sys
import time

CUBE = 3.0  # the side of the CAVE, in metres
EYE_HEIGHT = 1.7  # above the cube's floor
LAYOUT_RADIUS = 0.1  # the default path's size around a layout's head
WAND_AHEAD = 0.4  # the flystick, in front of the eyes
WAND_BELOW = 0.3  # and below them
BUTTONS = 2


def position_on_path(path, radius, turn):
    """The head's x, z on the path after the fraction turn (0 to 1) of a round."""
    angle = 2 * math.pi * turn
    if path == "circle":
        return radius * math.sin(angle), radius * math.cos(angle)
    # A square of side 2 * radius, walked at an even pace from its corner at +x, +z.
    side = (turn % 1.0) * 4
    edge, along = int(side), side - int(side)
    corners = [(radius, radius), (radius, -radius), (-radius, -radius), (-radius, radius)]
    (x0, z0), (x1, z1) = corners[edge], corners[(edge + 1) % 4]
    return x0 + (x1 - x0) * along, z0 + (z1 - z0) * along


def looking_at_middle(x, z):
    """The rotation, column by column, whose -z axis looks from (x, z) at the middle line,
    and its heading in degrees."""
    dx, dz = -x, -z
    length = math.hypot(dx, dz)
    if length < 1e-9:
        dx, dz, length = 0.0, -1.0, 1.0
    back = (-dx / length, 0.0, -dz / length)
    up = (0.0, 1.0, 0.0)
    right = (up[1] * back[2] - up[2] * back[1], up[2] * back[0] - up[0] * back[2],
             up[0] * back[1] - up[1] * back[0])
    heading = math.degrees(math.atan2(back[0], back[2]))
    return list(right) + list(up) + list(back), heading


def numbers(values, digits):
    return " ".join(f"{v:.{digits}f}" for v in values)


def datagram(frame, seconds, path, radius, period, buttons, walk):
    """The datagram of one frame."""
    x, z = position_on_path(path, radius, seconds / period)
    if walk["ahead"]:
        rotation, heading = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0], 0.0
    else:
        rotation, heading = looking_at_middle(x, z)
    centre = walk["centre"]
    head = [centre[0] + x, centre[1], centre[2] + z]
    ahead = [-rotation[6], 0.0, -rotation[8]]  # the head's -z axis, level
    wand = [head[0] + WAND_AHEAD * ahead[0], head[1] - WAND_BELOW,
            head[2] + WAND_AHEAD * ahead[2]]
    millimetres = lambda p: [1000 * v for v in p]
    body = (f"[{walk['body']} 1.000][{numbers(millimetres(head), 3)} 0.000 {heading:.3f} 0.000]"
            f"[{numbers(rotation, 6)}]")
    stick = (f"[{walk['flystick']} 1.000 {BUTTONS} 2][{numbers(millimetres(wand), 3)}]"
             f"[{numbers(rotation, 6)}][{buttons}][0.000 0.000]")
    lines = [f"fr {frame}", f"ts {seconds:.3f}", f"6d 1 {body}", f"6df2 1 1 {stick}"]
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def press(text):
    """BUTTON@SECONDS[:HELD]: button BUTTON held from SECONDS for HELD seconds (0.1)."""
    try:
        button, when = text.split("@")
        start, _, held = when.partition(":")
        result = int(button), float(start), float(held) if held else 0.1
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not BUTTON@SECONDS[:HELD]")
    if not 0 <= result[0] < BUTTONS or result[1] < 0 or result[2] <= 0:
        raise argparse.ArgumentTypeError(
            f"{text!r}: the button is 0 or 1, the time 0 or more and the hold more than 0")
    return result


def positive(text):
    value = float(text)
    if not value > 0 or math.isinf(value):
        raise argparse.ArgumentTypeError(f"{text!r} is not a number more than 0")
    return value


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", default="127.0.0.1", help="where to send (127.0.0.1)")
    parser.add_argument("--port", type=int, default=5000, help="the port to send to (5000)")
    parser.add_argument("--rate", type=positive, default=60.0,
                        help="datagrams a second (60)")
    parser.add_argument("--count", type=int, help="send this many datagrams, then stop")
    parser.add_argument("--duration", type=positive,
                        help="send for this many seconds, then stop (without --count and "
                             "--duration: until interrupted)")
    parser.add_argument("--path", choices=["circle", "square"], default="circle",
                        help="the path the head walks (circle)")
    parser.add_argument("--radius", type=positive,
                        help="the circle's radius, or half the square's side, in metres (1; "
                             f"{LAYOUT_RADIUS:g} with --layout); it stays inside the 3 m cube")
    parser.add_argument("--layout", metavar="FILE",
                        help="walk around this screen layout's head, looking ahead, and send "
                             "the head and the flystick as its tracker binding names them")
    parser.add_argument("--period", type=positive, default=20.0,
                        help="seconds for one round of the path (20)")
    parser.add_argument("--press", type=press, action="append", default=[],
                        metavar="BUTTON@SECONDS[:HELD]",
                        help="hold a flystick button from that time, for HELD seconds (0.1); "
                             "repeatable")
    parser.add_argument("--verbose", action="store_true",
                        help="print every datagram sent, followed by an empty line")
    options = parser.parse_args()
    if options.count is not None and options.count < 0:
        parser.error("--count needs 0 or more")
    walk = {"centre": [0.0, EYE_HEIGHT, 0.0], "ahead": False, "body": 1, "flystick": 0}
    if options.layout:
        try:
            with open(options.layout, encoding="utf-8") as file:
                layout = json.load(file)
            binding = layout.get("tracker", {})
            walk = {"centre": [float(v) for v in layout.get("head", [0, 0, 0])], "ahead": True,
                    "body": int(binding.get("head_body", 0)),
                    "flystick": int(binding.get("wand_flystick", 0))}
            if len(walk["centre"]) != 3:
                raise ValueError("its head is not three numbers")
        except (OSError, ValueError, AttributeError, TypeError) as error:
            parser.error(f"--layout {options.layout}: {error}")
        if options.radius is None:
            options.radius = LAYOUT_RADIUS
    elif options.radius is None:
        options.radius = 1.0
    elif options.radius >= CUBE / 2:
        parser.error(f"--radius {options.radius} leaves the {CUBE:g} m cube")

    sender = socket.socket(socket.AF_INET6 if ":" in options.host else socket.AF_INET,
                           socket.SOCK_DGRAM)
    interval = 1.0 / options.rate
    start = time.monotonic()
    frame = 0
    while options.count is None or frame < options.count:
        seconds = frame * interval
        if options.duration is not None and seconds >= options.duration:
            break
        buttons = 0
        for button, begin, held in options.press:
            if begin <= seconds < begin + held:
                buttons |= 1 << button
        data = datagram(frame, seconds, options.path, options.radius, options.period, buttons,
                        walk)
        delay = start + seconds - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        sender.sendto(data, (options.host, options.port))
        if options.verbose:
            sys.stdout.write(data.decode("ascii").replace("\r\n", "\n") + "\n")
            sys.stdout.flush()
        frame += 1
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        sys.exit(0)
