#!/usr/bin/env python3
"""Writes code_pages.txt beside this script: for each byte of code pages 437,
mac_roman (upper half) and 037, the windows-1252 byte of the same character
as Python's codecs give it, or -1 where windows-1252 has no printable one.
Lines: TABLE BYTE EXPECTED."""
import os

def ansi(ch):
    if ch is None or ord(ch) < 0x20 or 0x7F <= ord(ch) <= 0x9F:
        return -1
    try:
        b = ch.encode('cp1252')
    except UnicodeEncodeError:
        return -1
    return b[0]

lines = []
for table, codec, first in (('oem', 'cp437', 0), ('mac', 'mac_roman', 128), ('ebcdic', 'cp037', 0)):
    for b in range(first, 256):
        lines.append('%s %d %d' % (table, b, ansi(bytes([b]).decode(codec))))
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'code_pages.txt'), 'w') as out:
    out.write('\n'.join(lines) + '\n')
