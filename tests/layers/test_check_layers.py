#!/usr/bin/env python3
"""The layer check refuses fixture trees that break the rule, naming the file and line."""

import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.realpath(__file__))
CHECK = os.path.join(HERE, "..", "..", "tools", "check-layers.py")
FIXTURES = os.path.join(HERE, "..", "fixtures", "layers")


def run(tree):
    done = subprocess.run([sys.executable, CHECK, os.path.join(FIXTURES, tree)],
                          capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout.splitlines()


class CheckLayers(unittest.TestCase):
    # name, fixture tree, the lines the check prints
    CASES = [
        ("upward include", "upward",
         ['host/base/low.h:3: layer base includes "app/high.h" of layer app; '
          "base may include nothing"]),
        ("unit cycle", "cycle",
         ["include cycle between units host/base/first, host/base/second:",
          "  host/base/first.h:2: includes host/base/second",
          "  host/base/second.cpp:3: includes host/base/first"]),
    ]

    def test_refuses_each_fixture_with_its_file_and_line(self):
        for name, tree, lines in self.CASES:
            with self.subTest(name):
                code, out = run(tree)
                self.assertEqual(code, 1, out)
                self.assertEqual(out, lines)


if __name__ == "__main__":
    unittest.main()
