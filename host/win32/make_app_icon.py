#!/usr/bin/env python3
"""Draws the program icon (a curling stone seen from above) into app_icon.ico: 16, 24, 32, 48, 64,
128 and 256 pixels, 32-bit RGBA, each stored as PNG. Run from this folder; needs only Python."""
import math
import struct
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
SAMPLES = 4  # per axis, for smooth edges

GRANITE = (0x8A, 0x90, 0x99)
RIM = (0x5B, 0x63, 0x6E)
CAP = (0x2D, 0x77, 0xB3)
HANDLE = (0xF4, 0xF6, 0xF8)


def colour_at(x, y):
    """Colour and coverage at a point of the unit square (centre 0.5, 0.5)."""
    dx, dy = x - 0.5, y - 0.5
    r = math.hypot(dx, dy)
    if 0.40 <= dx + 0.5 <= 0.90 and abs(dy) <= 0.065 and r <= 0.46:
        return HANDLE
    if r <= 0.27:
        return CAP
    if r <= 0.40:
        return GRANITE
    if r <= 0.47:
        return RIM
    return None


def render(size):
    rows = []
    for py in range(size):
        row = bytearray([0])  # PNG filter: none
        for px in range(size):
            acc = [0, 0, 0]
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size)
                    if c:
                        hits += 1
                        for i in range(3):
                            acc[i] += c[i]
            if hits:
                row += bytes(round(a / hits) for a in acc) + bytes([round(255 * hits / SAMPLES ** 2)])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def png(size, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    images = [render(s) for s in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open("app_icon.ico", "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
