#!/usr/bin/env python3
"""Checks the host's includes against its layers: every include points down, no unit cycles.

The layers and who may include whom are read from the table in host/README.md; the
header of host/CMakeLists.txt must name every layer of it, and each layer's library there
must link (directly or through others) exactly the layers its row allows. Exits 1 naming each file and
line that breaks the rule, 0 when there is none.
Usage: check-layers.py [ROOT]   (ROOT holds host/; by default the source tree of this script)
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
# A row of the layer table: | `layer` | what it holds | `lower` `lower` or "nothing" |
ROW = re.compile(r"^\|\s*`([a-z0-9_]+)`\s*\|[^|]*\|([^|]*)\|\s*$")
SOURCES = (".h", ".cpp")


def read_layers(readme):
    """The table of host/README.md: {layer: set of layers it may include}."""
    layers = {}
    in_table = False
    with open(readme, encoding="utf-8") as text:
        for line in text:
            if line.startswith("## "):
                in_table = line.strip() == "## Layers"
                continue
            match = ROW.match(line) if in_table else None
            if match:
                layers[match.group(1)] = set(re.findall(r"`([a-z0-9_]+)`", match.group(2)))
    return layers


def table_problems(layers, readme):
    problems = []
    if not layers:
        return ["%s: no layer table under \"## Layers\"" % readme]
    for layer, lower in sorted(layers.items()):
        for name in sorted(lower - set(layers)):
            problems.append("%s: layer %s may include %s, which is no layer" % (readme, layer, name))
    return problems


def cmake_problems(layers, cmake, cmake_shown):
    """Every layer is named in the header comment of host/CMakeLists.txt."""
    header = []
    with open(cmake, encoding="utf-8") as text:
        for line in text:
            if not line.startswith("#"):
                break
            header.append(line)
    named = {line[1:].split()[0] for line in header if line[1:].startswith("   ") and line[1:].split()}
    problems = ["%s: the header does not name the layer %s" % (cmake_shown, layer)
                for layer in sorted(set(layers) - named)]
    # Each layer's library links the layers of its LAYERS list and, through them, theirs.
    with open(cmake, encoding="utf-8") as text:
        calls = re.findall(r"stagehost_layer\((\w+)(.*?)\)", text.read(), re.S)
    links = {}
    for layer, body in calls:
        listed = re.search(r"\bLAYERS\b(.*?)(?:\b(?:SOURCES|LIBS)\b|$)", body, re.S)
        links[layer] = set(listed.group(1).split()) if listed else set()
    for layer in links:
        reached, todo = set(), list(links[layer])
        while todo:
            lower = todo.pop()
            if lower not in reached:
                reached.add(lower)
                todo += links.get(lower, ())
        if layer in layers and reached != layers[layer]:
            problems.append("%s: the library of layer %s links %s, but the table allows %s"
                            % (cmake_shown, layer, " ".join(sorted(reached)) or "nothing",
                               " ".join(sorted(layers[layer])) or "nothing"))
    for layer in sorted(set(layers) - set(links)):
        problems.append("%s: layer %s has no library" % (cmake_shown, layer))
    return problems


def units_under(host):
    """Every source file under host/, relative to the root's parent of host/."""
    files = []
    for folder, dirs, names in os.walk(host):
        dirs.sort()
        for name in sorted(names):
            if name.endswith(SOURCES):
                files.append(os.path.join(folder, name))
    return files


def resolve(include, source, host):
    """The host file an include names (next to the source, then from host/), or None."""
    for base in (os.path.dirname(source), host):
        path = os.path.normpath(os.path.join(base, include))
        if os.path.isfile(path) and os.path.commonpath([path, host]) == host:
            return path
    return None


def layer_of(path, host):
    parts = os.path.relpath(path, host).split(os.sep)
    return parts[0] if len(parts) > 1 else None


def unit_of(path):
    return os.path.splitext(path)[0]


def cycles(edges):
    """The strongly connected components of more than one unit (Tarjan, iterative)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for succ in successors:
                if succ not in index:
                    index[succ] = low[succ] = counter
                    counter += 1
                    stack.append(succ)
                    on_stack.add(succ)
                    work.append((succ, iter(sorted(edges.get(succ, ())))))
                    advanced = True
                    break
                if succ in on_stack:
                    low[node] = min(low[node], index[succ])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


def check(root):
    host = os.path.join(root, "host")
    readme = os.path.join(host, "README.md")
    layers = read_layers(readme)
    shown = lambda path: os.path.relpath(path, root)
    problems = table_problems(layers, shown(readme))
    cmake = os.path.join(host, "CMakeLists.txt")
    if os.path.isfile(cmake):
        problems += cmake_problems(layers, cmake, shown(cmake))
    # unit -> {included unit: (file, line) of the first such include}
    edges = {}
    for source in units_under(host):
        layer = layer_of(source, host)
        if layer is not None and layer not in layers:
            problems.append("%s: folder %s is no layer of %s" % (shown(source), layer, shown(readme)))
            continue
        with open(source, encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = resolve(match.group(1), source, host)
                if target is None:
                    continue  # a header from outside the host
                target_layer = layer_of(target, host)
                if layer is None:
                    pass  # the host's top folder is outside every layer
                elif target_layer is None:
                    problems.append("%s:%d: includes %s, which is in no layer"
                                    % (shown(source), number, match.group(1)))
                elif target_layer != layer and target_layer not in layers[layer]:
                    allowed = [name for name in layers if name in layers[layer]]
                    problems.append("%s:%d: layer %s includes \"%s\" of layer %s; %s may include %s"
                                    % (shown(source), number, layer, match.group(1), target_layer,
                                       layer, ", ".join(allowed) or "nothing"))
                if unit_of(target) != unit_of(source):
                    edges.setdefault(unit_of(source), {}).setdefault(unit_of(target),
                                                                     (source, number))
    for component in cycles(edges):
        members = set(component)
        problems.append("include cycle between units %s:"
                        % ", ".join(shown(unit) for unit in component))
        for unit in component:
            for target, (source, number) in sorted(edges.get(unit, {}).items()):
                if target in members:
                    problems.append("  %s:%d: includes %s" % (shown(source), number, shown(target)))
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    root = os.path.realpath(root)
    if not os.path.isfile(os.path.join(root, "host", "README.md")):
        print("check-layers: %s has no host/README.md" % root)
        return 2
    problems = check(root)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
