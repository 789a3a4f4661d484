#!/usr/bin/env python3
"""Draws the front end's tool-button pictures: 26 by 26 images whose 20 by 20 picture starts at
(3, 3), as the tool panes cut them. Run once; the files are kept beside it."""
import struct

FACE = (200, 208, 212)  # blue, green, red
INK = (0, 0, 0)
WHITE = (255, 255, 255)
BLUE = (160, 60, 20)
RED = (40, 40, 200)
GREEN = (40, 160, 40)
YELLOW = (40, 200, 230)
OFF = 3


def canvas():
    return [[FACE for _ in range(26)] for _ in range(26)]


def put(c, x, y, col):
    c[y + OFF][x + OFF] = col


def rect(c, x0, y0, x1, y1, col, fill=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            if x in (x0, x1) or y in (y0, y1):
                put(c, x, y, col)
            elif fill is not None:
                put(c, x, y, fill)


def line(c, x0, y0, x1, y1, col):
    n = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(n + 1):
        put(c, x0 + (x1 - x0) * i // n, y0 + (y1 - y0) * i // n, col)


def graph(c):
    rect(c, 2, 2, 17, 17, INK, WHITE)
    for x, y in ((4, 14), (7, 9), (10, 11), (13, 5), (15, 7)):
        rect(c, x, y, x + 1, y + 1, BLUE, BLUE)
    line(c, 4, 14, 7, 9, BLUE)
    line(c, 7, 9, 10, 11, BLUE)
    line(c, 10, 11, 13, 5, BLUE)
    line(c, 13, 5, 15, 7, BLUE)


def accumulate(c):
    rect(c, 2, 5, 13, 16, INK, WHITE)
    rect(c, 6, 2, 17, 13, INK, WHITE)
    line(c, 9, 7, 14, 7, GREEN)
    line(c, 11, 5, 11, 10, GREEN)


def analysis(c):
    for y in range(3, 17):
        span = min(y - 3, 16 - y)
        line(c, 5, y, 5 + span, y, GREEN)
    line(c, 5, 3, 12, 10, INK)
    line(c, 5, 16, 12, 10, INK)
    line(c, 5, 3, 5, 16, INK)


def close_reports(c):
    graph(c)
    line(c, 4, 4, 15, 15, RED)
    line(c, 4, 15, 15, 4, RED)


def lock(c):
    rect(c, 4, 9, 15, 17, INK, YELLOW)
    rect(c, 6, 3, 13, 9, INK)
    rect(c, 9, 12, 10, 14, INK, INK)


def bmp(path, pixels):
    size = len(pixels)
    rows = b""
    for row in reversed(pixels):
        data = b"".join(bytes(p) for p in row)
        rows += data + b"\0" * ((4 - len(data) % 4) % 4)
    header = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + 40 + len(rows), 0, 0, 54) + header + rows)


for ident, draw in {3025: accumulate, 4005: analysis, 5005: graph, 7036: close_reports, 2025: lock}.items():
    c = canvas()
    draw(c)
    bmp(f"tb{ident}.bmp", c)
