#!/usr/bin/env python3
"""Expands a run-length step script into iorecord's one-line-per-step text.

    expand_steps.py SCRIPT.steps OUT.txt

Each line of the script is a count followed by iorecord's words for what is held in that many steps
(key=N, button=N, at=X,Y, wheel=up|down); a count alone is that many steps with nothing held. '#'
starts a comment. tools/iorecord then turns OUT.txt into a recording.
"""
import sys


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: expand_steps.py SCRIPT.steps OUT.txt\n")
        return 2
    out = []
    with open(argv[1]) as script:
        for number, raw in enumerate(script, 1):
            line = raw.split('#', 1)[0].split()
            if not line:
                continue
            if not line[0].isdigit():
                sys.stderr.write("expand_steps: line %d: a step count must come first\n" % number)
                return 1
            out.extend([' '.join(line[1:]) or 'at=0,0'] * int(line[0]))
    with open(argv[2], 'w') as target:
        target.write(''.join(w + '\n' for w in out))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
