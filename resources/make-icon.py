#!/usr/bin/env python3
"""Draws the saver's 32 x 32 icon, red trails falling on black, and writes it as Kelvra.png
(the windows' icon on X11) and Kelvra.ico (the Windows executable's icon).

The picture is deterministic, so the files can be made again at any time:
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


def ico(pixels):
    """One 32-bit image, stored as an uncompressed bitmap: BGRA rows bottom-up, then the
    1-bit mask, all zero, since the alpha channel already says everything is opaque."""
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for r, g, b, a in row)
    mask = bytes(SIZE * SIZE // 8)
    # The bitmap's height counts the colour image and the mask.
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    image = header + colour + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image),
                        len(directory) + 16)
    return directory + entry + image


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    pixels = picture()
    for name, encode in (("Kelvra.png", png), ("Kelvra.ico", ico)):
        with open(os.path.join(here, name), "wb") as out:
            out.write(encode(pixels))


if __name__ == "__main__":
    main()
