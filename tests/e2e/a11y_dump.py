# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints, as JSON, the accessibility tree of the application whose process id
is argv[1], as a screen reader sees it over AT-SPI. Run on the desktop's
session bus (desk.Desktop.a11y_tree does that)."""
import json
import sys

import pyatspi


def node(acc, depth=0):
    try:
        text = acc.queryText().getText(0, -1) if "Text" in pyatspi.listInterfaces(acc) else None
    except Exception:
        text = None
    try:
        box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        extents = [box.x, box.y, box.width, box.height]
    except Exception:
        extents = None
    entry = {
        "extents": extents,
        "role": acc.getRoleName(),
        "name": acc.name,
        "description": acc.description,
        "text": text,
        "states": sorted(pyatspi.stateToString(s) for s in acc.getState().getStates()),
        "children": [],
    }
    # Where the node is on the screen, for a click on it.
    try:
        if "Component" in pyatspi.listInterfaces(acc):
            box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            entry["extents"] = [box.x, box.y, box.width, box.height]
    except Exception:
        pass
    if depth < 40:
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is not None:
                entry["children"].append(node(child, depth + 1))
    return entry


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            json.dump(node(app), sys.stdout, ensure_ascii=False)
            return 0
    return 3


sys.exit(main())
