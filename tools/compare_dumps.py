#!/usr/bin/env python3
"""Compares two runs' state dumps (one JSON object a line), numbers within a tolerance, everything else
exactly. Usage: tools/compare_dumps.py [--tolerance T] EXPECTED ACTUAL; exit 1 when they differ."""
import json
import sys


def differences(a, b, path, tolerance, found):
    if isinstance(a, dict) and isinstance(b, dict):
        for key in list(a) + [k for k in b if k not in a]:
            if key not in a or key not in b:
                found.append(f"{path}.{key}: only in {'the first' if key in a else 'the second'}")
            else:
                differences(a[key], b[key], f"{path}.{key}", tolerance, found)
    elif isinstance(a, list) and isinstance(b, list):
        if len(a) != len(b):
            found.append(f"{path}: {len(a)} entries, then {len(b)}")
        for i, (x, y) in enumerate(zip(a, b)):
            differences(x, y, f"{path}[{i}]", tolerance, found)
    elif all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in (a, b)):
        # Relative for large values, absolute near zero (positions and speeds of a body at rest).
        if abs(a - b) > tolerance * max(1.0, abs(a), abs(b)):
            found.append(f"{path}: {a}, then {b}")
    elif a != b:
        found.append(f"{path}: {a!r}, then {b!r}")


def main(args):
    tolerance = 1e-3
    if len(args) >= 2 and args[0] == "--tolerance":
        tolerance = float(args[1])
        args = args[2:]
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    runs = []
    for name in args:
        with open(name, encoding="utf-8") as f:
            runs.append([json.loads(line) for line in f if line.strip()])
    found = []
    if len(runs[0]) != len(runs[1]):
        found.append(f"{len(runs[0])} dumps, then {len(runs[1])}")
    for i, (a, b) in enumerate(zip(*runs)):
        differences(a, b, f"dump {i + 1}", tolerance, found)
    for line in found[:20]:
        print(line)
    if len(found) > 20:
        print(f"... and {len(found) - 20} more")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
