#!/usr/bin/env python3
"""Rewrites scene and template files in the house layout: two-space indent, short arrays and small
component objects on one line, keys in their written order. Usage: tools/format_scene.py FILE..."""
import json
import sys


def fmt(value, indent=0):
    pad = "  " * indent
    inner = "  " * (indent + 1)
    one_line = json.dumps(value, ensure_ascii=False)
    # Objects that hold objects always open up, so a scene reads as a tree; anything else that fits stays inline.
    holds_objects = isinstance(value, dict) and any(k in value for k in ("objects", "children", "components"))
    if not isinstance(value, (list, dict)) or (not holds_objects and len(one_line) + len(pad) <= 100):
        return one_line
    if isinstance(value, list):
        return "[\n" + ",\n".join(inner + fmt(v, indent + 1) for v in value) + "\n" + pad + "]"
    items = (inner + json.dumps(k, ensure_ascii=False) + ": " + fmt(v, indent + 1) for k, v in value.items())
    return "{\n" + ",\n".join(items) + "\n" + pad + "}"


for path in sys.argv[1:]:
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    with open(path, "w", encoding="utf-8") as f:
        f.write(fmt(data) + "\n")
