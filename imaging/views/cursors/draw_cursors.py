#!/usr/bin/env python3
"""Draws the image view's cursors as 32 x 32 PNG files (black strokes with a white edge on a
transparent ground) and writes their bytes for the program as ../pximageview_cursor_pngs.inc.

Run it from anywhere after changing a picture: python3 imaging/views/cursors/draw_cursors.py
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 32


def png(pixels):
    """RGBA rows of SIZE x SIZE as a PNG file."""
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(
        b"IEND", b"")


class Ink:
    def __init__(self):
        self.on = set()

    def dot(self, x, y):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.on.add((x, y))

    def line(self, x0, y0, x1, y1):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.dot(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n))

    def rect(self, x0, y0, x1, y1):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y)

    def circle(self, cx, cy, r):
        for y in range(SIZE):
            for x in range(SIZE):
                if abs(((x - cx) ** 2 + (y - cy) ** 2) ** 0.5 - r) < 0.6:
                    self.dot(x, y)

    def arrowhead(self, x, y, dx, dy, size=3):
        # A filled head pointing along (dx, dy) with its tip at (x, y).
        if dx != 0 and dy != 0:
            # Diagonal: a filled corner of two sides along the axes.
            for i in range(size + 3):
                self.line(x - dx * i, y, x, y - dy * i)
            return
        for i in range(size + 1):
            for j in range(-i, i + 1):
                self.dot(x - dx * i + dy * j, y - dy * i + dx * j)

    def pixels(self):
        rows = []
        for y in range(SIZE):
            row = []
            for x in range(SIZE):
                if (x, y) in self.on:
                    row.append((0, 0, 0, 255))
                elif any((x + i, y + j) in self.on for i in (-1, 0, 1) for j in (-1, 0, 1)):
                    row.append((255, 255, 255, 255))
                else:
                    row.append((0, 0, 0, 0))
            rows.append(row)
        return rows


def magnifier(sign):
    k = Ink()
    k.circle(12, 12, 8)
    k.line(18, 18, 27, 27)
    k.line(19, 18, 28, 27)
    k.line(8, 12, 16, 12)
    if sign == "+":
        k.line(12, 8, 12, 16)
    return k


def cross(gap, centre_box=False):
    k = Ink()
    k.line(15, 2, 15, 15 - gap)
    k.line(15, 15 + gap, 15, 28)
    k.line(2, 15, 15 - gap, 15)
    k.line(15 + gap, 15, 28, 15)
    if centre_box:
        for x, y in ((14, 14), (16, 14), (14, 16), (16, 16)):
            k.dot(x, y)
    return k


def with_sign(k, sign):
    k.line(21, 25, 27, 25)
    if sign == "+":
        k.line(24, 22, 24, 28)
    return k


def eraser():
    k = Ink()
    for i in range(8):
        k.line(6 + i, 22 - i, 14 + i, 30 - i)
    k.line(13, 15, 22, 6)
    k.line(22, 6, 28, 12)
    k.line(28, 12, 19, 21)
    return k


def hand():
    k = Ink()
    for x in (9, 13, 17, 21):
        k.line(x, 6 if x in (13, 17) else 8, x, 16)
    k.line(9, 8, 21, 8)
    k.line(6, 15, 9, 19)
    k.line(9, 16, 9, 24)
    k.line(9, 24, 13, 28)
    k.line(13, 28, 21, 28)
    k.line(21, 28, 24, 22)
    k.line(24, 22, 24, 12)
    k.line(21, 12, 24, 12)
    return k


def pen():
    k = Ink()
    k.line(1, 30, 5, 20)
    k.line(1, 30, 11, 26)
    k.line(5, 20, 22, 3)
    k.line(11, 26, 28, 9)
    k.line(22, 3, 28, 9)
    return k


def double_arrow(x0, y0, x1, y1):
    k = Ink()
    k.line(x0, y0, x1, y1)
    dx = (x1 > x0) - (x1 < x0)
    dy = (y1 > y0) - (y1 < y0)
    k.arrowhead(x1, y1, dx, dy)
    k.arrowhead(x0, y0, -dx, -dy)
    return k


def four_way():
    k = double_arrow(15, 3, 15, 27)
    k.on |= double_arrow(3, 15, 27, 15).on
    return k


# name, picture, hot spot (the hot spots are also in pximageview_cursors.cpp)
CURSORS = [
    ("zoommeno", magnifier("-"), (12, 12)),
    ("zoompiu", magnifier("+"), (12, 12)),
    ("croce", cross(0), (15, 15)),
    ("gomma", eraser(), (10, 26)),
    ("mano", hand(), (15, 15)),
    ("penna", pen(), (1, 30)),
    ("croce1", cross(3), (15, 15)),
    ("croce3", cross(2, True), (15, 15)),
    ("move2", double_arrow(5, 5, 25, 25), (15, 15)),
    ("movey", double_arrow(15, 3, 15, 27), (15, 15)),
    ("move1", double_arrow(25, 5, 5, 25), (15, 15)),
    ("movex", double_arrow(3, 15, 27, 15), (15, 15)),
    ("move", four_way(), (15, 15)),
    ("croce3plus", with_sign(cross(2, True), "+"), (15, 15)),
    ("croce3minus", with_sign(cross(2, True), "-"), (15, 15)),
    ("croce2", cross(1), (15, 15)),
    ("croce2plus", with_sign(cross(1), "+"), (15, 15)),
    ("croce2minus", with_sign(cross(1), "-"), (15, 15)),
]


def main():
    out = ["// The view's cursor pictures: the bytes of imaging/views/cursors/*.png, written by",
           "// imaging/views/cursors/draw_cursors.py (do not edit by hand).", ""]
    for name, ink, _ in CURSORS:
        data = png(ink.pixels())
        with open(os.path.join(HERE, name + ".png"), "wb") as f:
            f.write(data)
        out.append("inline constexpr unsigned char Cursor_%s[] = {" % name)
        for i in range(0, len(data), 20):
            out.append("    " + ", ".join("0x%02x" % b for b in data[i:i + 20]) + ",")
        out.append("};")
    with open(os.path.join(HERE, "..", "pximageview_cursor_pngs.inc"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
