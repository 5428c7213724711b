#!/usr/bin/env python3
"""Draws the saver's 32 x 32 icon, red trails falling on black, and writes it as Kelvra.png.

The picture is deterministic, so the file can be made again at any time:
    python3 resources/make-icon.py
"""
import os
import random
import struct
import zlib

SIZE = 32


def picture():
    """Rows of (r, g, b, a) pixels, every one fully opaque."""
    pixels = [[(0, 0, 0, 255)] * SIZE for _ in range(SIZE)]
    generator = random.Random(1966)
    for start in (3, 9, 14, 20, 26, 30):
        x, y = start, generator.randrange(0, 10)
        while y < SIZE:
            if 0 <= x < SIZE:
                red = 255 - 6 * (SIZE - 1 - y) // 2
                pixels[y][x] = (max(red, 60), 0, 0, 255)
            y += generator.randrange(1, 3)
            x += generator.randrange(-1, 2)
    return pixels


def png(pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in pixels)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "Kelvra.png"), "wb") as out:
        out.write(png(picture()))


if __name__ == "__main__":
    main()
