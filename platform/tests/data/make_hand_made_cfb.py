#!/usr/bin/env python3
"""Writes hand_made.cfb: a small compound file laid out byte by byte here,
without any compound-file library, so that the reader's tests open a file
that our own writer did not make.

Content (stream bytes are ((i * 31 + seed) & 0xFF) for i in range(size)):
  Alpha        stream, 100 bytes, seed 1   (mini stream)
  beta         stream, 10000 bytes, seed 2 (regular sectors)
  Empty        stream, 0 bytes
  Sub          storage
    Inner      stream, 300 bytes, seed 3
    R\u00e9sum\u00e9     stream, 5 bytes "hello"
Run: python3 make_hand_made_cfb.py hand_made.cfb
"""
import struct
import sys

SECT = 512
MINI = 64
CUTOFF = 4096
FREE, END, FATSECT, NOSTREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF


def content(seed, size):
    return bytes(((i * 31 + seed) & 0xFF) for i in range(size))


entries = [
    {"name": "Root Entry", "type": 5, "kids": [1, 2, 3, 4]},
    {"name": "Alpha", "type": 2, "data": content(1, 100)},
    {"name": "beta", "type": 2, "data": content(2, 10000)},
    {"name": "Empty", "type": 2, "data": b""},
    {"name": "Sub", "type": 1, "kids": [5, 6]},
    {"name": "Inner", "type": 2, "data": content(3, 300)},
    {"name": "R\u00e9sum\u00e9", "type": 2, "data": b"hello"},
]

sectors = []   # 512-byte regular sectors
fat = []       # next-sector entries


def allocate(data, mark=None):
    """Puts data into new consecutive sectors; returns the first one."""
    count = max(1, (len(data) + SECT - 1) // SECT)
    first = len(sectors)
    for k in range(count):
        chunk = data[k * SECT:(k + 1) * SECT]
        sectors.append(chunk + b"\0" * (SECT - len(chunk)))
        if mark is not None:
            fat.append(mark)
        else:
            fat.append(first + k + 1 if k + 1 < count else END)
    return first


# Big streams in regular sectors, small ones in the mini stream.
mini = bytearray()
minifat = []
for e in entries:
    if e["type"] != 2:
        continue
    data = e["data"]
    e["size"] = len(data)
    if not data:
        e["start"] = END
    elif len(data) >= CUTOFF:
        e["start"] = allocate(data)
    else:
        count = (len(data) + MINI - 1) // MINI
        first = len(mini) // MINI
        mini += data + b"\0" * (count * MINI - len(data))
        for k in range(count):
            minifat.append(first + k + 1 if k + 1 < count else END)
        e["start"] = first

root = entries[0]
root["start"] = allocate(bytes(mini)) if mini else END
root["size"] = len(mini)
minifat_bytes = b"".join(struct.pack("<I", x) for x in minifat)
minifat_bytes += struct.pack("<I", FREE) * ((-len(minifat)) % (SECT // 4))
minifat_start = allocate(minifat_bytes) if minifat else END
minifat_count = len(minifat_bytes) // SECT

# Sibling trees: a balanced tree over the names in storage order
# (shorter first, then upper-case comparison).
for e in entries:
    e.setdefault("left", NOSTREAM)
    e.setdefault("right", NOSTREAM)
    e.setdefault("child", NOSTREAM)


def build(ids):
    if not ids:
        return NOSTREAM
    mid = len(ids) // 2
    node = ids[mid]
    entries[node]["left"] = build(ids[:mid])
    entries[node]["right"] = build(ids[mid + 1:])
    return node


for e in entries:
    if "kids" in e:
        kids = sorted(e["kids"], key=lambda i: (len(entries[i]["name"]), entries[i]["name"].upper()))
        e["child"] = build(kids)

directory = bytearray()
for e in entries:
    name = e["name"].encode("utf-16-le") + b"\0\0"
    directory += name + b"\0" * (64 - len(name))
    directory += struct.pack("<HBB", len(name), e["type"], 1)
    directory += struct.pack("<III", e["left"], e["right"], e["child"])
    directory += b"\0" * 16 + b"\0" * 4 + b"\0" * 16
    directory += struct.pack("<IQ", e.get("start", 0), e.get("size", 0))
while len(directory) % SECT:
    directory += b"\0" * 64 + struct.pack("<HBB", 0, 0, 0) + struct.pack("<III", NOSTREAM, NOSTREAM, NOSTREAM)
    directory += b"\0" * 36 + struct.pack("<IQ", 0, 0)
dir_start = allocate(bytes(directory))

# The FAT covers every sector, its own included.
nfat = 1
while (len(sectors) + nfat) > nfat * (SECT // 4):
    nfat += 1
fat_first = len(sectors)
for _ in range(nfat):
    sectors.append(b"")
    fat.append(FATSECT)
fat += [FREE] * (nfat * (SECT // 4) - len(fat))
fat_bytes = b"".join(struct.pack("<I", x) for x in fat)
for k in range(nfat):
    sectors[fat_first + k] = fat_bytes[k * SECT:(k + 1) * SECT]

header = bytearray()
header += bytes([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1]) + b"\0" * 16
header += struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\0" * 6
header += struct.pack("<IIIIIIIII", 0, nfat, dir_start, 0, CUTOFF, minifat_start, minifat_count, END, 0)
difat = [fat_first + k for k in range(nfat)] + [FREE] * (109 - nfat)
header += b"".join(struct.pack("<I", x) for x in difat)
assert len(header) == SECT

with open(sys.argv[1] if len(sys.argv) > 1 else "hand_made.cfb", "wb") as f:
    f.write(bytes(header))
    for s in sectors:
        f.write(s)
