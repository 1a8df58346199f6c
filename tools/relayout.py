#!/usr/bin/env python3
"""Moves application/ files to their folders and rewrites every include of
them. Safe to run again: files already moved are left alone, includes of
the old paths anywhere in the tree are rewritten."""
import os
import re
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
APP = os.path.join(ROOT, "application")

SERVICES = ["Notices", "Prompts", "ObjectStore", "LogCapture", "SystemServices",
            "SystemFolderKind", "AccessibilityTrust", "ItemRegistry", "FinderFile"]
ITEM_GROUPS = {
    "Files": ["FileSystemItem", "FileItem", "FileItemPreview", "FileItemSavedSearch",
              "FileItemScript", "FolderItem", "FolderItemMenuActions", "FolderItemMenus",
              "FolderItemNewTabRow", "VolumeItem", "ServerItem"],
    "Applications": ["ApplicationItem", "ApplicationItemMenus", "WindowItem"],
    "Clipboard": ["ClipItem", "ClipboardItem", "ClipboardItemActions", "CubbyholeItem",
                  "CubbyholeItemActions", "CubbyholeItemRecording", "StoredCubbies"],
    "Calendar": ["CalendarItem", "CalendarEventItem", "CalendarEventItemActions", "WeekdayItem"],
    "Custom": ["CustomItem", "AutoTypeElement", "AutoTypeItem", "MetaFolderElement",
               "MetaFolderItem", "MetaFolderItemMenus", "WebPageItem", "WebPageItemOpening",
               "ScreenShotConfiguration", "ScreenShotItem", "ScreenShotItemDelivery",
               "ScreenShotItemMenus", "SeparatorItem", "DisplayConfigurationItem",
               "PreferencePaneItem"],
}

MOVES = {}  # old path under application/ -> new path
for name in SERVICES:
    for ext in (".h", ".cpp"):
        MOVES[f"Quorvant/{name}{ext}"] = f"Services/{name}{ext}"
for group, names in ITEM_GROUPS.items():
    for name in names:
        for ext in (".h", ".cpp"):
            MOVES[f"Item/{name}{ext}"] = f"Item/{group}/{name}{ext}"
for name in ("DragAndDrop.h", "DragItem.h"):
    MOVES[f"TabRow/{name}"] = f"DragAndDrop/{name}"
MOVES["FolderManager/FolderManagerDialog.cpp"] = "FolderSettingsWindowController/FolderManagerDialog.cpp"
MOVES["Quorvant/QuorvantWindowImages.cpp"] = "Services/WindowImages.cpp"


def git(*args):
    subprocess.run(["git", "-C", ROOT, *args], check=True)


def move_files():
    pairs = [(os.path.join(APP, o), os.path.join(APP, n)) for o, n in MOVES.items()]
    pairs += [(os.path.join(ROOT, o), os.path.join(ROOT, n)) for o, n in TOP_MOVES.items()]
    for src, dst in pairs:
        if os.path.exists(src) and not os.path.exists(dst):
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            git("mv", src, dst)


# Moves outside application/, by their path from the top.
TOP_MOVES = {"renderer/LumoscribeDefinitions.h": "common/LumoscribeDefinitions.h"}


def rewrite_includes():
    headers = {old: new for old, new in MOVES.items() if old.endswith(".h")}
    headers.update(TOP_MOVES)
    pattern = re.compile(r'(#\s*include\s+")(' + "|".join(re.escape(h) for h in headers) + r')"')
    changed = 0
    for top in ("application", "tests", "bench", "fuzz", "driver", "prefpane", "prefhost",
                "renderer", "common", "platform", "tools"):
        for dirpath, _, files in os.walk(os.path.join(ROOT, top)):
            if "/corpus" in dirpath:
                continue
            for f in files:
                if not f.endswith((".h", ".cpp", ".in")):
                    continue
                path = os.path.join(dirpath, f)
                with open(path, encoding="utf-8", errors="surrogateescape") as handle:
                    text = handle.read()
                new = pattern.sub(lambda m: m.group(1) + headers[m.group(2)] + '"', text)
                if new != text:
                    with open(path, "w", encoding="utf-8", errors="surrogateescape") as handle:
                        handle.write(new)
                    changed += 1
    return changed


if __name__ == "__main__":
    move_files()
    print(f"includes rewritten in {rewrite_includes()} files", file=sys.stderr)
