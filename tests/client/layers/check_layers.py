#!/usr/bin/env python3
"""The client's folders stand as one stack, and its includes and links say the same thing.

- A client file names a client header by its folder from the one include root, client/
  ("devices/devstore.h", "video/live/videownd.h"), its own folder's headers too; a bare name of a client
  file is a fault, and so is a path that the compiler finds from the including file's own folder
  ("../shell/x.h", "live/x.h" from client/video); no client folder adds its own folder as an include
  directory. Quoted and angle-bracket includes are read alike, and every rule below holds for the
  header that the include reaches, however it is written.
- A folder includes headers of its own and of folders below it, and its libraries link only libraries
  of folders below it. A folder split into rooms (client/video) has its rooms in the stack in its place;
  rooms on one step stand beside each other and neither includes nor links the other.
- Each client library links exactly the client libraries whose headers its files include: one it
  includes and does not link, or links and does not include, is a fault. A library of a folder without
  sources of its own (video's, which gathers its rooms) stands for the rooms it links.

Usage: check_layers.py <source root>
Checks the tree, naming each fault, then proves itself on a copy of client/ with such faults planted;
exit 1 when the tree breaks a rule or the check misses a planted fault.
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
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
ADD_TARGET = re.compile(r"add_(?:library|executable)\(\s*(\w+)([^)]*)\)", re.S)
SOURCES = re.compile(r"target_sources\(\s*(\w+)([^)]*)\)", re.S)
LINKS = re.compile(r"target_link_libraries\(\s*(\w+)([^)]*)\)", re.S)
INCLUDE_DIRS = re.compile(r"target_include_directories\(\s*(\w+)([^)]*)\)", re.S)
KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "STATIC", "SHARED", "MODULE", "OBJECT", "WIN32"}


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


def cmake_texts(client, present):
    texts = {}
    for d in present:
        cmake = os.path.join(client, d, "CMakeLists.txt")
        if os.path.exists(cmake):
            with open(cmake, encoding="utf-8") as f:
                texts[d] = re.sub(r"#[^\n]*", "", f.read())
    return texts


def targets_of(texts):
    """Each client target's folder, and the target each file of a folder belongs to: the target that
    lists it (a header goes with the .cpp of its stem), else the folder's first target."""
    folder_of = {}
    first = {}
    owner_of_stem = {}
    for d, text in texts.items():
        for target, rest in ADD_TARGET.findall(text):
            folder_of[target] = d
            first.setdefault(d, target)
        for target, rest in ADD_TARGET.findall(text) + SOURCES.findall(text):
            if folder_of.get(target) != d:
                continue
            for word in rest.split():
                name = os.path.basename(word)
                if SOURCE.search(name):
                    owner_of_stem.setdefault((d, name.split(".")[0]), target)
    return folder_of, first, owner_of_stem


def check(root):
    client = os.path.join(root, "client")
    faults = []
    present, strays = folders(client)
    for d in strays:
        faults.append(f"client/{d} has no place in the stack")
    rank = ranks()
    texts = cmake_texts(client, present)
    folder_of, first, owner_of_stem = targets_of(texts)

    def layer_of(d):
        while d not in rank and "/" in d:
            d = d.rsplit("/", 1)[0]
        return d if d in rank else None

    def reached(folder, text, quoted):
        """The client file (its path below client/) that an include finds as the compiler looks: a quoted
        one beside the including file first, then from the include root; None when it finds none."""
        for path in ([os.path.join(folder, text)] if quoted else []) + [text]:
            path = os.path.normpath(path).replace(os.sep, "/")
            if not path.startswith("../") and os.path.isfile(os.path.join(client, path)):
                return path
        return None

    bare = {}
    for names in present.values():
        for rel in names:
            bare.setdefault(os.path.basename(rel), []).append(rel)

    includes = {}  # target -> {included target: first place}
    for d, names in present.items():
        for rel in names:
            mine = owner_of_stem.get((d, os.path.basename(rel).split(".")[0]), first.get(d))
            with open(os.path.join(client, rel), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    text = m.group(1) or m.group(2)
                    where = f"client/{rel}:{number}"
                    if "/" not in text:
                        if text in bare and not os.path.exists(os.path.join(root, "include", text)):
                            faults.append(f"{where} includes {text} by its bare name: write \"{bare[text][0]}\"")
                        continue
                    header = reached(os.path.dirname(rel), text, quoted=m.group(1) is not None)
                    if not header:
                        continue
                    if header != text:
                        faults.append(f"{where} includes {text} by a path from its own folder: write \"{header}\"")
                    target = layer_of(os.path.dirname(header))
                    if not target:
                        continue
                    why = beyond(rank, d, target)
                    if why:
                        faults.append(f"{where} includes {text} of client/{target}, {why}")
                    lib = owner_of_stem.get((target, os.path.basename(header).split(".")[0]), first.get(target))
                    if mine and lib and lib != mine:
                        includes.setdefault(mine, {}).setdefault(lib, where)

    links = {}
    for d, text in texts.items():
        for target, rest in INCLUDE_DIRS.findall(text):
            if "${CMAKE_CURRENT_SOURCE_DIR}" in rest.split():
                faults.append(f"{target} (client/{d}) adds its own folder as an include directory; the "
                              f"client's one include root is client/")
        for lib, rest in LINKS.findall(text):
            if folder_of.get(lib) != d:
                continue
            for linked in rest.split():
                target = folder_of.get(linked)
                if not target:
                    continue
                links.setdefault(lib, set()).add(linked)
                why = beyond(rank, d, target)
                if why:
                    faults.append(f"{lib} (client/{d}) links {linked} of client/{target}, {why}")

    gatherers = {lib for lib, d in folder_of.items() if not present.get(d)}

    def rooms(names):
        out = set()
        for n in names:
            out |= rooms(links.get(n, set())) if n in gatherers else {n}
        return out

    for lib in sorted(set(folder_of) - gatherers):
        included = includes.get(lib, {})
        linked = links.get(lib, set())
        reached = rooms(linked)
        for other in sorted(set(included) - reached):
            faults.append(f"{lib} (client/{folder_of[lib]}) includes a header of {other} "
                          f"({included[other]}) but does not link it")
        for other in sorted(linked):
            if not rooms({other}) & set(included):
                faults.append(f"{lib} (client/{folder_of[lib]}) links {other} but includes none of its headers")
    return faults


def planted(root):
    def first_header(copy, d):
        return d + "/" + next(n for n in sorted(os.listdir(os.path.join(copy, d))) if n.endswith(".h"))

    def plant(copy, d, header):
        with open(os.path.join(copy, d, "planted.cpp"), "w", encoding="utf-8") as f:
            f.write(f'#include "{header}"\n')
        return f"client/{d}/planted.cpp:1 includes {header}"

    def plant_as(copy, d, name, written):
        """A file of client/d whose one line includes `written` as given, quotes or angle brackets."""
        with open(os.path.join(copy, d, name), "w", encoding="utf-8") as f:
            f.write(f"#include {written}\n")
        return f"client/{d}/{name}:1 includes {written[1:-1]}"

    def link(copy, d, lib, other):
        with open(os.path.join(copy, d, "CMakeLists.txt"), "a", encoding="utf-8") as f:
            f.write(f"\ntarget_link_libraries({lib} PUBLIC {other})\n")
        return f"{lib} (client/{d}) links {other}"

    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, "client")
        shutil.copytree(os.path.join(root, "client"), copy)
        shutil.copytree(os.path.join(root, "include"), os.path.join(scratch, "include"))
        below = next(n for n in sorted(os.listdir(os.path.join(copy, "core")))
                     if n.endswith(".h") and not os.path.exists(os.path.join(root, "include", n)))
        with open(os.path.join(copy, "devices", "planted.cpp"), "w", encoding="utf-8") as f:
            f.write(f'#include "{below}"\n')
        with open(os.path.join(copy, "alarms", "CMakeLists.txt"), "a", encoding="utf-8") as f:
            f.write("\ntarget_link_libraries(vxalarms PRIVATE vxevents vxfencequery)\n"
                    "target_include_directories(vxalarms PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})\n")
        wanted = [plant(copy, "core", first_header(copy, "shell")),
                  plant(copy, "video/core", first_header(copy, "video/records")),
                  plant(copy, "video/pictures", first_header(copy, "video/control")),
                  link(copy, "devices", "vxdevices", "vxadmin"),
                  link(copy, "video/core", "vxvideo_core", "vxvideo_live"),
                  link(copy, "video/control", "vxvideo_control", "vxvideo_pictures"),
                  f"client/devices/planted.cpp:1 includes {below} by its bare name",
                  "vxalarms (client/alarms) links vxfencequery but includes none of its headers",
                  "vxalarms (client/alarms) adds its own folder"]
        # Around the one root: a path from the including file's folder, or the root in angle brackets,
        # reaches a folder or a room above just as well, and names a client file bare.
        shell = first_header(copy, "shell")
        records = first_header(copy, "video/records")
        above = "which stands above it"
        around = [("core", "upward.cpp", f'"../{shell}"', f"of client/shell, {above}"),
                  ("core", "upward.cpp", f'"../{shell}"', "by a path from its own folder"),
                  ("video/core", "angled.cpp", f"<{shell}>", f"of client/shell, {above}"),
                  ("video/core", "sideways.cpp", f'"../{records[len("video/"):]}"',
                   f"of client/video/records, {above}"),
                  ("video/live", "climbing.cpp", f'"../../{shell}"', f"of client/shell, {above}"),
                  ("events", "angled.cpp", f"<{below}>", "by its bare name")]
        for d, name, written, fault in around:
            wanted.append(f"{plant_as(copy, d, name, written)} {fault}")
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
