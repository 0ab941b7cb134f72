#!/usr/bin/env python3
"""Writes the sample game's pictures: a sky background, a hill, a sun, a greyscale
rule for the wipe, the title menu's buttons (plain and lit), volume slider and the
four frames of its shining logo, and the click-wait glyph of the story. Everything is drawn here from a few formulas, so the pictures are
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


def rounded_box(width, height, radius, x, y):
    """Coverage 0..1 of a rounded rectangle at pixel (x, y), with a one-pixel soft edge."""
    cx = min(max(x + 0.5, radius), width - radius)
    cy = min(max(y + 0.5, radius), height - radius)
    d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
    return max(0.0, min(1.0, radius - d + 0.5))


def button(icon, lit):
    """A 200 x 48 button with an icon at its left; the lit one is brighter with a rim."""
    base = (90, 120, 190) if lit else (40, 60, 110)

    def pixel(x, y):
        cover = rounded_box(200, 48, 12, x, y)
        rim = lit and rounded_box(200, 48, 12, x, y) > 0 and rounded_box(196, 44, 10, x - 2, y - 2) < 1
        shade = 1.0 - y / 96
        colour = tuple(int(c * shade) for c in base)
        if rim:
            colour = (250, 230, 150)
        if icon(x - 24, y - 24):
            colour = (255, 255, 255)
        return colour + (int(255 * cover),)
    return pixel


def play_icon(x, y):
    return 0 <= x + 8 <= 18 and abs(y) <= (18 - (x + 8)) * 0.6


def resume_icon(x, y):
    """A bar and a triangle: go on from where the story was left."""
    bar = -9 <= x <= -5 and abs(y) <= 9
    triangle = 0 <= x + 2 <= 14 and abs(y) <= (14 - (x + 2)) * 0.65
    return bar or triangle


def cross_icon(x, y):
    return abs(x) <= 9 and abs(y) <= 9 and (abs(x - y) <= 2 or abs(x + y) <= 2)


def slider_track(x, y):
    """A bar through the middle of a track as high as the knob, so that both line up."""
    cover = rounded_box(200, 12, 6, x, y - 6)
    return (200, 200, 210, int(220 * cover))


def slider_knob(x, y):
    cover = rounded_box(16, 24, 5, x, y)
    return (250, 200, 90, int(255 * cover))


def logo(frame):
    """A 240 x 80 emblem: a ring and a bar, with a shine that moves across per frame."""
    def pixel(x, y):
        ring = abs(math.hypot(x - 40, y - 40) - 28) < 6
        bar = 80 <= x < 232 and 30 <= y < 50
        if not (ring or bar):
            return (0, 0, 0, 0)
        shine = max(0.0, 1.0 - abs(x - y - frame * 60 + 20) / 24)
        base = (230, 120, 60) if ring else (240, 210, 120)
        return tuple(min(255, int(c + (255 - c) * shine)) for c in base) + (255,)
    return pixel


def glyph(x, y):
    # A small triangle pointing down, its edges softened by their distance.
    cx = 7.5
    half_width = max(0.0, (13 - y) * 0.55)
    inside = min(half_width - abs(x - cx), y - 2 + 0.5, 13.5 - y)
    alpha = max(0, min(255, int((inside + 0.5) * 255)))
    return (255, 240, 200, alpha)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, "sky.png"), 800, 600, 3, sky)
    write_png(os.path.join(OUT, "dusk.png"), 800, 600, 3, dusk)
    write_png(os.path.join(OUT, "hill.png"), 800, 200, 4, hill)
    write_png(os.path.join(OUT, "sun.png"), 128, 128, 4, sun)
    write_png(os.path.join(OUT, "rule.png"), 800, 600, 1, rule)
    for name, icon in (("start", play_icon), ("quit", cross_icon), ("continue", resume_icon)):
        write_png(os.path.join(OUT, "button_%s.png" % name), 200, 48, 4, button(icon, False))
        write_png(os.path.join(OUT, "button_%s_lit.png" % name), 200, 48, 4, button(icon, True))
    write_png(os.path.join(OUT, "slider_track.png"), 200, 24, 4, slider_track)
    write_png(os.path.join(OUT, "slider_knob.png"), 16, 24, 4, slider_knob)
    for frame in range(4):
        write_png(os.path.join(OUT, "logo%d.png" % frame), 240, 80, 4, logo(frame))
    write_png(os.path.join(OUT, "glyph.png"), 16, 16, 4, glyph)
