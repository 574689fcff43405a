"""Checks the options a program's own sources were compiled with, as GCC
records them in each compile unit's DW_AT_producer (a build with debug
information): every unit whose file name matches the pattern must carry
every flag, and at least one unit must match.

Usage: recorded_flags.py OBJDUMP PROGRAM PATTERN FLAG... (OBJDUMP: the
toolchain's; PATTERN: a regular expression on the unit's file name, which
the build's prefix maps make relative, e.g. ^\\./src/)
"""
import re
import subprocess
import sys

ATTRIBUTE = re.compile(r'DW_AT_(producer|name)\s*:\s*(?:\([^)]*\):\s*)?(.*)$')


def units(objdump, program):
    """(file name, producer) of each compile unit."""
    dump = subprocess.run([objdump, '--dwarf=info', program], check=True, capture_output=True,
                          text=True).stdout
    found, unit = [], None
    for line in dump.splitlines():
        if 'Compilation Unit @' in line:
            unit = {}
            found.append(unit)
            continue
        match = ATTRIBUTE.search(line)
        if unit is not None and match and match.group(1) not in unit:
            unit[match.group(1)] = match.group(2).strip()
    return [(u.get('name', '?'), u.get('producer', '')) for u in found]


def main(objdump, program, pattern, flags):
    chosen = [(name, producer) for name, producer in units(objdump, program) if re.search(pattern, name)]
    if not chosen:
        sys.exit('%s: no compile unit matches %s (no debug information?)' % (program, pattern))
    problems = []
    for name, producer in chosen:
        missing = [f for f in flags if f not in producer.split()]
        if missing:
            problems.append('%s lacks %s (producer: %s)' % (name, ' '.join(missing), producer))
    if problems:
        sys.exit('%s:\n  %s' % (program, '\n  '.join(problems)))
    print('%s: %d units matching %s, each compiled with %s' % (program, len(chosen), pattern, ' '.join(flags)))


if __name__ == '__main__':
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:])
