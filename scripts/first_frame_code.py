#!/usr/bin/env python3
"""Writes cmake/first_frame_code.txt: the runner's functions that its start and first shown frame run.

The release build links those functions side by side (cmake/code_order.cmake), so that the start faults
in a few stretches of the program's code instead of pages all over it. The list is read from a call-graph
run of the built-in game in a window, through its first frame:

    QD_END_AFTER_FIRST_FRAME=1 xvfb-run -a -s "-screen 0 1280x1024x24" \\
        valgrind --tool=callgrind --callgrind-out-file=/tmp/ff.out build/release/runner
    scripts/first_frame_code.py /tmp/ff.out build/release/runner > cmake/first_frame_code.txt

A name the code no longer has is ignored by the link, and a function missing from the list keeps its
usual place: a stale list costs memory, never correctness. The functions a frame runs come first, then
the rest of the start's.
"""
import re
import subprocess
import sys


def read_calls(path, binary):
    """Functions of `binary` that ran, and each function's callees."""
    names, objects, owner, callees = {}, {}, {}, {}
    obj = fn = None

    def name(text, table):
        m = re.match(r"\((\d+)\)(?: (.*))?", text)
        if not m:
            return text
        if m.group(2) is not None:
            table[m.group(1)] = m.group(2)
        return table[m.group(1)]

    call_obj = None
    for line in open(path, errors="replace"):
        if line.startswith("ob="):
            obj = name(line[3:].rstrip("\n"), objects)
        elif line.startswith("fn="):
            fn = name(line[3:].rstrip("\n"), names)
            owner.setdefault(fn, obj)
        elif line.startswith("cob="):
            call_obj = name(line[4:].rstrip("\n"), objects)
        elif line.startswith("cfn="):
            callee = name(line[4:].rstrip("\n"), names)
            callees.setdefault(fn, set()).add(callee)
            owner.setdefault(callee, call_obj or obj)
            call_obj = None
    # Valgrind names no object for code outside the usual text section (the list's own section, once a
    # build has it): those functions count when the binary's symbol table holds them (see main).
    ours = {f for f, o in owner.items() if o and (o.endswith("/" + binary.split("/")[-1]) or o == "???")}
    return ours, callees


def reached(roots, callees):
    seen, todo = set(), list(roots)
    while todo:
        f = todo.pop()
        if f not in seen:
            seen.add(f)
            todo.extend(callees.get(f, ()))
    return seen


def main():
    profile, binary = sys.argv[1], sys.argv[2]
    ours, callees = read_calls(profile, binary)
    frame = reached([f for f in ours if f.startswith("Run_Frame(")], callees) & ours
    # Demangled names (as the profile gives them) to the linker's names, through the symbol table.
    plain = subprocess.run(["nm", "--defined-only", binary], capture_output=True, text=True, check=True).stdout
    shown = subprocess.run(["nm", "-C", "--defined-only", binary], capture_output=True, text=True,
                           check=True).stdout
    linker = {}
    for a, b in zip(plain.splitlines(), shown.splitlines()):
        pa, pb = a.split(" ", 2), b.split(" ", 2)
        if len(pa) == 3 and pa[1] in "tTwW" and pa[0] == pb[0]:
            linker.setdefault(pb[2], []).append(pa[2])
    out = []
    for group in (sorted(frame), sorted(ours - frame)):
        for f in group:
            for n in sorted(linker.get(f, [])):
                if n not in out:
                    out.append(n)
    print("# The runner's functions that its start and first frame run, the frame's first.")
    print("# Made by scripts/first_frame_code.py; read by cmake/code_order.cmake.")
    print("\n".join(out))


if __name__ == "__main__":
    main()
