"""Checks that a Linux program carries what survives of Debian's
hardening=+all once stripped: position-independent (PIE), relocations
read-only after start and bound at start (RELRO with BIND_NOW), the stack
protector and fortified calls (their checking functions imported from
glibc).

Usage: elf_hardening.py READELF PROGRAM (READELF: any GNU readelf)
"""
import re
import subprocess
import sys


def readelf(tool, option, program):
    return subprocess.run([tool, '-W', option, program], check=True, capture_output=True, text=True).stdout


def main(tool, program):
    header = readelf(tool, '--file-header', program)
    dynamic = readelf(tool, '--dynamic', program)
    segments = readelf(tool, '--segments', program)
    imports = re.findall(r'\bUND\s+([^\s@]+)', readelf(tool, '--dyn-syms', program))
    flags_1 = ' '.join(re.findall(r'\(FLAGS_1\)\s+Flags:\s*(.*)$', dynamic, re.MULTILINE)).split()
    fortified = sorted(n for n in imports if re.fullmatch(r'__\w+_chk', n) and n != '__stack_chk_fail')
    checks = [
        ('PIE', re.search(r'Type:\s+DYN\b', header) and 'PIE' in flags_1),
        ('RELRO', re.search(r'^\s*GNU_RELRO\b', segments, re.MULTILINE)),
        ('BIND_NOW', 'NOW' in flags_1 or re.search(r'\(FLAGS\)\s+.*\bBIND_NOW\b', dynamic)),
        ('stack protector', '__stack_chk_fail' in imports),
        ('fortified calls', fortified),
    ]
    missing = [what for what, present in checks if not present]
    if missing:
        sys.exit('%s lacks: %s' % (program, ', '.join(missing)))
    print('%s: PIE, RELRO, BIND_NOW, stack protector, fortified %s' % (program, ', '.join(fortified)))


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
