#!/usr/bin/env python3
"""Counts how application/ is layered, from its #include lines.

Prints: files that include the controller's header, the largest circle of
files that include one another (through headers), folder pairs that include
each other, folder-level include arrows that lie on a circle (they run back
up), and the largest folder's file count. Run from anywhere:

    tools/include_layers.py [--list]
"""
import os
import re
import sys
from collections import defaultdict

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
APP = os.path.join(ROOT, "application")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def sources():
    for dirpath, _, files in os.walk(APP):
        for name in files:
            if name.endswith((".h", ".cpp")):
                full = os.path.join(dirpath, name)
                yield os.path.relpath(full, APP)


def resolve(including, target, known):
    # Includes are written relative to application/ (or the file's folder).
    local = os.path.normpath(os.path.join(os.path.dirname(including), target))
    if local in known:
        return local
    if target in known:
        return target
    return None


def folder(path):
    return os.path.dirname(path) or "."


def strongly_connected(nodes, edges):
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = [0]
    sys.setrecursionlimit(100000)

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in edges.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            out.append(group)

    for v in nodes:
        if v not in index:
            visit(v)
    return out


def main():
    listing = "--list" in sys.argv
    files = sorted(sources())
    known = set(files)
    edges = defaultdict(set)
    for f in files:
        with open(os.path.join(APP, f), encoding="utf-8", errors="replace") as handle:
            for target in INCLUDE.findall(handle.read()):
                r = resolve(f, target, known)
                if r and r != f:
                    edges[f].add(r)
    # A .cpp and its .h are one unit: the header's includes are the unit's.
    unit = lambda p: os.path.splitext(p)[0]
    unit_edges = defaultdict(set)
    for f, targets in edges.items():
        for t in targets:
            if unit(t) != unit(f):
                unit_edges[unit(f)].add(unit(t))
    units = sorted({unit(f) for f in files})
    controller = [f for f in files if f.endswith("Quorvant.h") and folder(f) == "Quorvant"]
    includers = sorted(f for f in files if any(t in controller for t in edges.get(f, ())))
    groups = strongly_connected(units, unit_edges)
    biggest = max(groups, key=len)

    folder_edges = defaultdict(set)
    for f, targets in edges.items():
        for t in targets:
            if folder(f) != folder(t):
                folder_edges[folder(f)].add(folder(t))
    folders = sorted({folder(f) for f in files})
    pairs = sorted({tuple(sorted((a, b))) for a in folder_edges for b in folder_edges[a]
                    if a in folder_edges.get(b, ())})
    folder_groups = strongly_connected(folders, folder_edges)
    group_of = {f: i for i, g in enumerate(folder_groups) for f in g}
    back = sorted((f, t) for f, targets in edges.items() for t in targets
                  if folder(f) != folder(t) and group_of[folder(f)] == group_of[folder(t)])
    # A folder that reaches more folders sits higher; an arrow on a circle
    # from a folder that reaches fewer to one that reaches more runs back up.
    def reach(start):
        seen, todo = set(), [start]
        while todo:
            for n in folder_edges.get(todo.pop(), ()):
                if n not in seen:
                    seen.add(n)
                    todo.append(n)
        return len(seen - {start})
    height = {f: reach(f) for f in folders}
    upward = sorted({(folder(f), folder(t)) for f, t in back
                     if (height[folder(f)], folder(f)) < (height[folder(t)], folder(t))})
    counts = defaultdict(int)
    for f in files:
        counts[folder(f)] += 1
    largest = max(counts.items(), key=lambda kv: kv[1])

    print(f"files including Quorvant/Quorvant.h: {len(includers)}")
    print(f"largest circle of files including one another: {len(biggest)} units")
    print(f"pairs of folders that include each other: {len(pairs)}")
    print(f"include lines between folders on a circle: {len(back)}")
    print(f"folder arrows on a circle that run back up: {len(upward)}")
    print(f"largest folder: {largest[0]} ({largest[1]} files)")
    if listing:
        print("\n# folders that include each other")
        for a, b in pairs:
            print(f"  {a} <-> {b}")
        print("\n# folder arrows that run back up")
        for a, b in upward:
            print(f"  {a} -> {b}")
        print("\n# files including the controller's header")
        for f in includers:
            print(f"  {f}")


if __name__ == "__main__":
    main()
