#!/usr/bin/env python3
"""Re-lays fontforge-made PFM files the way Windows PFM files are laid out.

fontforge writes the device name ("PostScript") and the face name right
behind the 147-byte header and the extended text metrics after them; PFM
files as the Windows and Adobe tools write them carry the 52-byte extended
text metrics first, so the device name stands at offset 199, where font
type probes look for it. The width table and the driver information stay
where they are: only the three pieces before them change places and the
header's offsets follow.

Usage: relay-pfm.py FILE.pfm...   (rewrites each file in place)
"""
import struct
import sys

HEADER = 147
ETM = 52


def relay(data):
    u32 = lambda offset: struct.unpack_from('<I', data, offset)[0]
    device_at, face_at, etm_at, extent_at = u32(101), u32(105), u32(119), u32(123)
    if etm_at == HEADER:
        return data  # laid out already
    cstr = lambda offset: data[offset:data.index(b'\0', offset) + 1]
    device, face, etm = cstr(device_at), cstr(face_at), data[etm_at:etm_at + ETM]
    body = etm + device + face
    if HEADER + len(body) != extent_at:
        raise SystemExit('unexpected layout: the pieces do not end at the width table')
    header = bytearray(data[:HEADER])
    struct.pack_into('<I', header, 119, HEADER)
    struct.pack_into('<I', header, 101, HEADER + ETM)
    struct.pack_into('<I', header, 105, HEADER + ETM + len(device))
    return bytes(header) + body + data[extent_at:]


for name in sys.argv[1:]:
    with open(name, 'rb') as f:
        data = f.read()
    with open(name, 'wb') as f:
        f.write(relay(data))
