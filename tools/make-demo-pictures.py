#!/usr/bin/env python3
"""Writes the sample game's pictures: a sky background, a hill, a sun and a greyscale
rule for the wipe. Everything is drawn here from a few formulas, so the pictures are
our own; run it again to remake them (python3 tools/make-demo-pictures.py)."""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "samples", "demo", "image")


def write_png(path, width, height, channels, pixel):
    colour = {1: 0, 3: 2, 4: 6}[channels]
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
                  + chunk(b"IEND", b""))


def sky(x, y):
    t = y / 599
    return (int(40 + 120 * t), int(80 + 110 * t), int(160 + 70 * t))


def dusk(x, y):
    t = y / 599
    return (int(200 - 90 * t), int(90 + 40 * t), int(110 + 60 * t))


def hill(x, y):
    top = 60 + 40 * math.cos(x / 800 * math.pi * 2)
    alpha = 255 if y >= top else 0
    shade = int(60 + 60 * (y - top) / 200) if y >= top else 0
    return (40, min(255, 110 + shade // 2), 50, alpha)


def sun(x, y):
    d = math.hypot(x - 63.5, y - 63.5)
    alpha = max(0, min(255, int((60 - d) * 32)))
    return (255, 220, 120, alpha)


def rule(x, y):
    # A diagonal sweep with a little wave: dark pixels change first.
    v = (x + y) / (800 + 600) * 255 + 12 * math.sin(x / 40)
    return (max(0, min(255, int(v))),)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, "sky.png"), 800, 600, 3, sky)
    write_png(os.path.join(OUT, "dusk.png"), 800, 600, 3, dusk)
    write_png(os.path.join(OUT, "hill.png"), 800, 200, 4, hill)
    write_png(os.path.join(OUT, "sun.png"), 128, 128, 4, sun)
    write_png(os.path.join(OUT, "rule.png"), 800, 600, 1, rule)
