#!/usr/bin/env python3
"""The client's folders stand as one stack: a folder includes headers of its own and of folders below it,
and its libraries link only libraries of folders below it. Includes are resolved by file name, as the
compiler finds them through the folders' include directories.

Usage: check_layers.py <source root>
Checks the tree, naming each upward include or link, then proves itself on a copy of client/ with an
upward include and an upward link planted; exit 1 when the tree breaks the stack or the check misses one.
"""
import os
import re
import shutil
import sys
import tempfile

# Bottom first.
STACK = ["core", "events", "devices", "map", "alarms", "video", "pluginhost", "admin", "shell"]
SOURCE = re.compile(r"\.(h|cpp|rc|in)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
ADD_LIBRARY = re.compile(r"add_library\(\s*(\w+)")
LINKS = re.compile(r"target_link_libraries\(\s*(\w+)([^)]*)\)", re.S)


def folders(client):
    return [d for d in sorted(os.listdir(client)) if os.path.isdir(os.path.join(client, d)) and d != "res"]


def check(root):
    client = os.path.join(root, "client")
    faults = []
    present = folders(client)
    for d in present:
        if d not in STACK:
            faults.append(f"client/{d} has no place in the stack")
    rank = {d: i for i, d in enumerate(STACK)}

    owner = {}
    for d in present:
        for name in os.listdir(os.path.join(client, d)):
            if name.endswith(".h"):
                if name in owner:
                    faults.append(f"{name} is in client/{owner[name]} and client/{d}")
                owner[name] = d

    for d in present:
        for name in sorted(os.listdir(os.path.join(client, d))):
            if not SOURCE.search(name):
                continue
            path = os.path.join(client, d, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = owner.get(os.path.basename(m.group(1)))
                    if target and rank.get(target, -1) > rank.get(d, -1):
                        faults.append(f"client/{d}/{name}:{number} includes {m.group(1)} of client/{target}, "
                                      f"which stands above it")

    library = {}
    texts = {}
    for d in present:
        cmake = os.path.join(client, d, "CMakeLists.txt")
        if not os.path.exists(cmake):
            continue
        with open(cmake, encoding="utf-8") as f:
            texts[d] = re.sub(r"#[^\n]*", "", f.read())
        for lib in ADD_LIBRARY.findall(texts[d]):
            library[lib] = d
    for d, text in texts.items():
        for lib, rest in LINKS.findall(text):
            if library.get(lib) != d:
                continue
            for linked in rest.split():
                target = library.get(linked)
                if target and rank.get(target, -1) > rank.get(d, -1):
                    faults.append(f"{lib} (client/{d}) links {linked} of client/{target}, which stands above it")
    return faults


def planted(root):
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, "client")
        shutil.copytree(os.path.join(root, "client"), copy)
        header = next(n for n in sorted(os.listdir(os.path.join(copy, "shell"))) if n.endswith(".h"))
        with open(os.path.join(copy, "core", "planted.cpp"), "w", encoding="utf-8") as f:
            f.write(f'#include "{header}"\n')
        with open(os.path.join(copy, "devices", "CMakeLists.txt"), "a", encoding="utf-8") as f:
            f.write("\ntarget_link_libraries(vxdevices PUBLIC vxadmin)\n")
        faults = check(scratch)
    wanted = [f"client/core/planted.cpp:1 includes {header}", "vxdevices (client/devices) links vxadmin"]
    missed = [w for w in wanted if not any(fault.startswith(w) for fault in faults)]
    for w in missed:
        print(f"check_layers: the planted fault was not found: {w}")
    return 1 if missed else 0


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    faults = check(argv[1])
    for fault in faults:
        print(f"check_layers: {fault}")
    return 1 if faults or planted(argv[1]) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
