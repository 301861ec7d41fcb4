#!/usr/bin/env python3
"""The product's sources stay readable in their units.

- No product source file (outside tests/, bench/ and tools/) is longer than 800 lines.
- No class or struct declares more than 60 member functions in its header (as universal-ctags reads
  them: declarations and bodies written in the class). platform/ is left out: its classes give the
  program the window-library interface it is written against, whole.
- Inside one folder of client/ or plugins/, units (x.h with x.cpp) that include each other round a
  circle are at most KNOTS groups of at most KNOT_UNITS units between them.

Usage: check_size.py <source root>
Checks the tree, naming each fault, then proves itself on a scratch tree with such faults planted;
exit 1 when the tree breaks a rule or the check misses a planted fault.
"""
import collections
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

MAX_LINES = 800
MAX_METHODS = 60
KNOTS = 5
KNOT_UNITS = 28
PRODUCT = ["client", "plugins", "net", "media", "vaultkeep", "common", "outside", "platform", "include"]
WHOLE_INTERFACE = {"platform"}
SOURCE = re.compile(r"\.(h|hpp|c|cpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def sources(root):
    for top in PRODUCT:
        for path, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if SOURCE.search(name):
                    yield os.path.join(path, name)


def long_files(root):
    faults = []
    for f in sources(root):
        with open(f, "rb") as h:
            n = h.read().count(b"\n")
        if n > MAX_LINES:
            faults.append(f"{os.path.relpath(f, root)} has {n} lines (at most {MAX_LINES})")
    return faults


def large_classes(root):
    tops = [t for t in PRODUCT if t not in WHOLE_INTERFACE and os.path.isdir(os.path.join(root, t))]
    out = subprocess.run(["ctags", "-R", "--languages=C++", "--langmap=C++:+.h", "--kinds-C++=+p",
                          "--fields=+sK", "--output-format=json", "-f", "-"] + tops,
                         cwd=root, capture_output=True, text=True, check=True).stdout
    count = collections.Counter()
    for line in out.splitlines():
        tag = json.loads(line)
        if (tag.get("_type") == "tag" and tag.get("path", "").endswith(".h")
                and tag.get("kind") in ("prototype", "function")
                and tag.get("scopeKind") in ("class", "struct")):
            count[(tag["scope"], tag["path"])] += 1
    return [f"{path}: {cls} has {n} member functions (at most {MAX_METHODS})"
            for (cls, path), n in sorted(count.items()) if n > MAX_METHODS]


def knots(root):
    """Groups of units of one folder that include each other round a circle (client includes name the
    folder under client/; plug-ins name their own folder's files bare)."""
    found = []
    for top in ("client", "plugins"):
        for path, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            units = {os.path.splitext(n)[0] for n in files if n.endswith((".h", ".cpp"))}
            edges = collections.defaultdict(set)
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                unit = os.path.splitext(name)[0]
                with open(os.path.join(path, name), encoding="utf-8", errors="replace") as h:
                    text = h.read()
                for inc in INCLUDE.findall(text):
                    target = os.path.normpath(os.path.join(root, "client", inc)) if top == "client" else ""
                    if not target or not os.path.exists(target):
                        target = os.path.normpath(os.path.join(path, inc))
                    if os.path.dirname(target) != os.path.normpath(path):
                        continue
                    other = os.path.splitext(os.path.basename(target))[0]
                    if other != unit and other in units:
                        edges[unit].add(other)
            for group in strong_groups(sorted(units), edges):
                if len(group) > 1:
                    found.append((os.path.relpath(path, root), sorted(group)))
    return found


def strong_groups(nodes, edges):
    index, low, stack, on, groups, counter = {}, {}, [], set(), [], [0]

    def visit(v):
        # Iterative so a long chain of includes cannot exhaust the interpreter's stack.
        work = [(v, iter(sorted(edges[v])))]
        index[v] = low[v] = counter[0]; counter[0] += 1; stack.append(v); on.add(v)
        while work:
            node, it = work[-1]
            for w in it:
                if w not in index:
                    index[w] = low[w] = counter[0]; counter[0] += 1; stack.append(w); on.add(w)
                    work.append((w, iter(sorted(edges[w]))))
                    break
                if w in on:
                    low[node] = min(low[node], index[w])
            else:
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[node])
                if low[node] == index[node]:
                    group = []
                    while True:
                        w = stack.pop(); on.discard(w); group.append(w)
                        if w == node:
                            break
                    groups.append(group)

    for v in nodes:
        if v not in index:
            visit(v)
    return groups


def check(root):
    faults = long_files(root) + large_classes(root)
    found = knots(root)
    units = sum(len(g) for _, g in found)
    if len(found) > KNOTS or units > KNOT_UNITS:
        faults.append(f"{len(found)} include circles of {units} units (at most {KNOTS} of {KNOT_UNITS}): " +
                      "; ".join(f"{d}: {' '.join(g)}" for d, g in found))
    return faults


def planted():
    with tempfile.TemporaryDirectory() as scratch:
        os.makedirs(os.path.join(scratch, "client", "devices"))
        os.makedirs(os.path.join(scratch, "net", "hub"))
        with open(os.path.join(scratch, "net", "hub", "long.cpp"), "w") as f:
            f.write("int x;\n" * (MAX_LINES + 1))
        with open(os.path.join(scratch, "net", "hub", "fine.cpp"), "w") as f:
            f.write("int y;\n" * MAX_LINES)
        with open(os.path.join(scratch, "client", "devices", "wide.h"), "w") as f:
            f.write("class CWide {\npublic:\n" + "".join(f"    void Do{i}();\n" for i in range(MAX_METHODS + 1)) + "};\n")
        with open(os.path.join(scratch, "client", "devices", "narrow.h"), "w") as f:
            f.write("class CNarrow {\npublic:\n" + "".join(f"    int Get{i}() const {{ return {i}; }}\n"
                                                       for i in range(MAX_METHODS)) + "};\n")
        for i in range(KNOTS + 1):
            for a, b in (("a", "b"), ("b", "a")):
                with open(os.path.join(scratch, "client", "devices", f"{a}{i}.h"), "w") as f:
                    f.write(f'#pragma once\n#include "devices/{b}{i}.h"\n')
        faults = check(scratch)
    wanted = ["net/hub/long.cpp has 801 lines", "client/devices/wide.h: CWide has 61 member functions",
              f"{KNOTS + 1} include circles of {2 * (KNOTS + 1)} units"]
    unwanted = ["fine.cpp", "CNarrow"]
    missed = [w for w in wanted if not any(fault.startswith(w) for fault in faults)]
    wrong = [u for u in unwanted if any(u in fault for fault in faults)]
    for w in missed:
        print(f"check_size: the planted fault was not found: {w}")
    for u in wrong:
        print(f"check_size: a unit within the bounds was taken for a fault: {u}")
    return 1 if missed or wrong else 0


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    faults = check(argv[1])
    for fault in faults:
        print(f"check_size: {fault}")
    return 1 if faults or planted() else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
