#!/usr/bin/env python3
"""example-seeds.py: writes the seeds of a fuzz target's corpus that come from the examples.

    fuzz/example-seeds.py live|layout|tracker CORPUS

live: each example scenario as a message of the live feed, with a command after it, and two
snapshots of the live example's simulation in one stream; layout: the example screen layouts;
tracker: datagrams of the tracker example's walk, on both paths, with buttons held.
"""

import glob
import os
import shutil
import sys

# The examples are imported for their functions; the source tree gets no compiled files.
sys.dont_write_bytecode = True

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
EXAMPLES = os.path.join(ROOT, "examples")


def write(corpus, name, data):
    with open(os.path.join(corpus, name), "wb") as out:
        out.write(data)


def message(document):
    return b"scenario %d\n" % len(document) + document


def live(corpus):
    for path in sorted(glob.glob(os.path.join(EXAMPLES, "*", "scenario.xml"))):
        with open(path, "rb") as f:
            document = f.read()
        stage = os.path.basename(os.path.dirname(path))
        write(corpus, f"example-{stage}",
              message(document) + b"command scene:Start simulation::0\n")
    sys.path.insert(0, os.path.join(EXAMPLES, "live"))
    import simulate
    entries, objects = simulate.load(simulate.SCENARIO)
    first = simulate.snapshot(entries, objects, 0.0, True)
    later = simulate.snapshot(entries, objects, 1.5, False)
    write(corpus, "example-simulation", message(first) + message(later))


def layout(corpus):
    for path in sorted(glob.glob(os.path.join(EXAMPLES, "screens", "*.json"))):
        shutil.copy(path, os.path.join(corpus, "example-" + os.path.basename(path)))


def tracker(corpus):
    sys.path.insert(0, os.path.join(EXAMPLES, "tracker"))
    import walk
    # The walk round the CAVE that walk.py sends by default.
    cave = {"centre": [0.0, walk.EYE_HEIGHT, 0.0], "ahead": False, "body": 1, "flystick": 0}
    for path in ("circle", "square"):
        for frame, buttons in ((1, 0), (90, 1), (1500, 3)):
            write(corpus, f"example-{path}-{frame}",
                  walk.datagram(frame, frame / 60.0, path, 1.0, 20.0, buttons, cave))


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("live", "layout", "tracker"):
        sys.exit(__doc__.strip().splitlines()[2].strip())
    os.makedirs(sys.argv[2], exist_ok=True)
    globals()[sys.argv[1]](sys.argv[2])


if __name__ == "__main__":
    main()
