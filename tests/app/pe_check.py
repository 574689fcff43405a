"""Checks that a Windows program is what the package ships: a 32-bit x86
PE32 executable of the console subsystem that imports no DLL of the
compiler's runtime or of SDL (everything is linked statically), loads at a
random address and keeps its data from running (ASLR: dynamic base with
its relocations; DEP: NX compatible), and carries no link time (so that
the same sources give the same bytes).

Usage: pe_check.py OBJDUMP PROGRAM (OBJDUMP: the toolchain's, for the imports)
"""
import re
import struct
import subprocess
import sys


def main(objdump, program):
    with open(program, 'rb') as f:
        data = f.read()
    pe, = struct.unpack_from('<I', data, 0x3C)
    problems = []
    if data[pe:pe + 4] != b'PE\0\0':
        sys.exit('%s: no PE signature' % program)
    machine, = struct.unpack_from('<H', data, pe + 4)
    magic, = struct.unpack_from('<H', data, pe + 24)
    stamp, = struct.unpack_from('<I', data, pe + 8)
    characteristics, = struct.unpack_from('<H', data, pe + 22)
    subsystem, dll_characteristics = struct.unpack_from('<HH', data, pe + 24 + 68)
    relocations_size, = struct.unpack_from('<I', data, pe + 24 + 96 + 5 * 8 + 4)  # the base relocation table's
    if machine != 0x14C:
        problems.append('machine %#x, not i386' % machine)
    if magic != 0x10B:
        problems.append('optional header %#x, not PE32' % magic)
    if subsystem != 3:
        problems.append('subsystem %d, not console (3)' % subsystem)
    if not dll_characteristics & 0x40:
        problems.append('no dynamic base (ASLR)')
    if characteristics & 0x1 or relocations_size == 0:
        problems.append('no relocations, so no ASLR after all')
    if not dll_characteristics & 0x100:
        problems.append('not NX compatible (DEP)')
    if stamp != 0:
        problems.append('link time %#x in the header' % stamp)
    dump = subprocess.run([objdump, '-p', program], check=True, capture_output=True, text=True).stdout
    dlls = re.findall(r'^\s*DLL Name: (\S+)', dump, re.MULTILINE)
    if not dlls:
        problems.append('no imports found in the objdump output')
    runtime = [d for d in dlls if re.search(r'libgcc|libstdc|winpthread|sdl2', d, re.IGNORECASE)]
    if runtime:
        problems.append('imports runtime DLLs: ' + ', '.join(runtime))
    if problems:
        sys.exit('%s:\n  %s' % (program, '\n  '.join(problems)))
    print('%s: 32-bit console program, ASLR and DEP, no link time; imports %s' % (program, ', '.join(dlls)))


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
