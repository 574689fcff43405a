"""FNV-1a, 64-bit, as tests/support/Hash.h computes it: the scripts that
print the tests' hashes take it from here."""


def fnv1a(data):
    h = 0xcbf29ce484222325
    for byte in data:
        h = ((h ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h
