#!/usr/bin/env python3
"""Draws the project manager's pictures: the 16 by 16 images of the project tree (white is
transparent) and the 26 by 26 tool-button pictures whose 20 by 20 image starts at (3, 3), as
the tool panes cut them. Run once; the files are kept beside it."""
import struct

WHITE = (255, 255, 255)  # blue, green, red
FACE = (200, 208, 212)
INK = (0, 0, 0)
BLUE = (160, 60, 20)
YELLOW = (40, 200, 230)
RED = (40, 40, 200)
GREEN = (40, 160, 40)
GREY = (128, 128, 128)


def canvas(size, back):
    return [[back for _ in range(size)] for _ in range(size)]


def rect(c, x0, y0, x1, y1, col, fill=None, off=0):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            if x in (x0, x1) or y in (y0, y1):
                c[y + off][x + off] = col
            elif fill is not None:
                c[y + off][x + off] = fill


def line(c, x0, y0, x1, y1, col, off=0):
    n = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(n + 1):
        c[y0 + (y1 - y0) * i // n + off][x0 + (x1 - x0) * i // n + off] = col


def project(c, off=0):
    rect(c, 1, 4, 14, 14, INK, YELLOW, off)
    rect(c, 1, 2, 6, 4, INK, YELLOW, off)


def schematic(c, off=0):
    rect(c, 2, 1, 13, 14, INK, WHITE, off)
    line(c, 4, 5, 11, 5, BLUE, off)
    rect(c, 6, 7, 9, 10, BLUE, None, off)
    line(c, 4, 12, 11, 12, BLUE, off)


def symbol(c, off=0):
    line(c, 2, 3, 2, 12, INK, off)
    line(c, 2, 3, 13, 8, INK, off)
    line(c, 2, 12, 13, 8, INK, off)
    line(c, 0, 8, 2, 8, RED, off)


def pdf(c, off=0):
    rect(c, 2, 1, 13, 14, INK, WHITE, off)
    rect(c, 4, 4, 11, 7, RED, RED, off)


def bmp(path, pixels):
    size = len(pixels)
    rows = b""
    for row in reversed(pixels):
        data = b"".join(bytes(p) for p in row)
        rows += data + b"\0" * ((4 - len(data) % 4) % 4)
    header = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + 40 + len(rows), 0, 0, 54) + header + rows)


for ident, draw in {439: project, 440: schematic, 441: symbol, 442: schematic, 445: pdf}.items():
    c = canvas(16, WHITE)
    draw(c)
    bmp(f"tree{ident}.bmp", c)


def open_project(c):
    project(c, 3)


def close_project(c):
    project(c, 3)
    line(c, 10, 10, 18, 18, RED, 3)
    line(c, 10, 18, 18, 10, RED, 3)


def modify(c):
    project(c, 3)
    line(c, 8, 18, 18, 8, BLUE, 3)


def copy(c):
    project(c, 3)
    rect(c, 8, 8, 18, 18, INK, YELLOW, 3)


def update(c):
    project(c, 3)
    line(c, 12, 10, 18, 10, GREEN, 3)
    line(c, 18, 10, 18, 18, GREEN, 3)


def rename(c):
    project(c, 3)
    rect(c, 6, 14, 18, 18, INK, WHITE, 3)
    line(c, 8, 16, 14, 16, INK, 3)


for ident, draw in {26449: open_project, 26450: close_project, 26452: modify, 26458: copy, 26456: update,
                    26457: rename}.items():
    c = canvas(26, FACE)
    draw(c)
    bmp(f"tb{ident}.bmp", c)


# The icons of the search path list (32 by 32, scaled down for the small list): a folder, and
# the folder open.
def folder(c):
    rect(c, 3, 6, 13, 9, INK, YELLOW)
    rect(c, 2, 9, 29, 26, INK, YELLOW)


def open_folder(c):
    rect(c, 3, 6, 13, 9, INK, YELLOW)
    rect(c, 2, 9, 25, 26, INK, YELLOW)
    for y in range(15, 27):
        left = 2 + (26 - y) // 2
        for x in range(left, 30 - (y - 15) // 4):
            c[y][x] = INK if y in (15, 26) or x == left else WHITE


for ident, draw in {471: folder, 472: open_folder}.items():
    c = canvas(32, WHITE)
    draw(c)
    bmp(f"icon{ident}.bmp", c)
