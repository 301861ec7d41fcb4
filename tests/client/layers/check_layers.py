#!/usr/bin/env python3
"""The client's folders stand as one stack: a folder includes headers of its own and of folders below it,
and its libraries link only libraries of folders below it. A folder split into rooms (client/video) has
its rooms in the stack in its place; rooms on one step stand beside each other and neither includes nor
links the other. Includes are resolved by file name, as the compiler finds them through the folders'
include directories.

Usage: check_layers.py <source root>
Checks the tree, naming each upward or sideways include or link, then proves itself on a copy of client/
with such includes and links planted; exit 1 when the tree breaks the stack or the check misses one.
"""
import os
import re
import shutil
import sys
import tempfile

# Bottom first; a tuple is one step of rooms beside each other. The rooms of video stand below the
# folder itself, which only gathers them.
STACK = ["core", "events", "devices", "map", "alarms",
         "video/core", ("video/pictures", "video/control"), "video/live", "video/records", "video",
         "pluginhost", "admin", "shell"]
SOURCE = re.compile(r"\.(h|cpp|rc|in)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
ADD_LIBRARY = re.compile(r"add_library\(\s*(\w+)")
LINKS = re.compile(r"target_link_libraries\(\s*(\w+)([^)]*)\)", re.S)


def ranks():
    rank = {}
    for i, step in enumerate(STACK):
        for d in step if isinstance(step, tuple) else (step,):
            rank[d] = i
    return rank


def folders(client):
    """The folders of the stack that are there, each with its source files (paths below client/); a
    folder below one of the stack belongs to it. res/ folders hold pictures and language files only."""
    rank = ranks()
    present, strays = {}, []
    for top in sorted(os.listdir(client)):
        if not os.path.isdir(os.path.join(client, top)) or top == "res":
            continue
        if top not in rank:
            strays.append(top)
            continue
        for path, dirs, files in os.walk(os.path.join(client, top)):
            dirs[:] = sorted(d for d in dirs if d != "res")
            d = os.path.relpath(path, client).replace(os.sep, "/")
            layer = d
            while layer not in rank:
                layer = layer.rsplit("/", 1)[0]
            names = present.setdefault(layer, [])
            names += [f"{d}/{n}" for n in sorted(files) if SOURCE.search(n)]
    return present, strays


def beyond(rank, source, target):
    """Why a folder may not use target: it stands above it, or beside it on the same step."""
    if rank[target] > rank[source]:
        return "which stands above it"
    if rank[target] == rank[source] and target != source:
        return "which stands beside it"
    return None


def check(root):
    client = os.path.join(root, "client")
    faults = []
    present, strays = folders(client)
    for d in strays:
        faults.append(f"client/{d} has no place in the stack")
    rank = ranks()

    owner = {}
    for d, names in present.items():
        for path in names:
            name = os.path.basename(path)
            if name.endswith(".h"):
                if name in owner:
                    faults.append(f"{name} is in client/{owner[name]} and client/{d}")
                owner[name] = d

    for d, names in present.items():
        for name in names:
            path = os.path.join(client, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = owner.get(os.path.basename(m.group(1)))
                    why = target and beyond(rank, d, target)
                    if why:
                        faults.append(f"client/{name}:{number} includes {m.group(1)} of client/{target}, {why}")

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
                why = target and beyond(rank, d, target)
                if why:
                    faults.append(f"{lib} (client/{d}) links {linked} of client/{target}, {why}")
    return faults


def planted(root):
    def first_header(copy, d):
        return next(n for n in sorted(os.listdir(os.path.join(copy, d))) if n.endswith(".h"))

    def plant(copy, d, header):
        with open(os.path.join(copy, d, "planted.cpp"), "w", encoding="utf-8") as f:
            f.write(f'#include "{header}"\n')
        return f"client/{d}/planted.cpp:1 includes {header}"

    def link(copy, d, lib, other):
        with open(os.path.join(copy, d, "CMakeLists.txt"), "a", encoding="utf-8") as f:
            f.write(f"\ntarget_link_libraries({lib} PUBLIC {other})\n")
        return f"{lib} (client/{d}) links {other}"

    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, "client")
        shutil.copytree(os.path.join(root, "client"), copy)
        wanted = [plant(copy, "core", first_header(copy, "shell")),
                  plant(copy, "video/core", first_header(copy, "video/records")),
                  plant(copy, "video/pictures", first_header(copy, "video/control")),
                  link(copy, "devices", "vxdevices", "vxadmin"),
                  link(copy, "video/core", "vxvideo_core", "vxvideo_live"),
                  link(copy, "video/control", "vxvideo_control", "vxvideo_pictures")]
        os.makedirs(os.path.join(copy, "stray"))
        wanted.append("client/stray has no place in the stack")
        faults = check(scratch)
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
