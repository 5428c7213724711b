#!/usr/bin/env python3
"""Checks that Kelvra.ico holds exactly one 32 x 32 image in the form Windows and Qt read
as the executable's icon: a 32-bit uncompressed bitmap, fully opaque, with an empty mask.
    check-icon.py resources/Kelvra.ico"""
import struct
import sys

SIZE = 32
PIXELS = SIZE * SIZE * 4
MASK = SIZE * SIZE // 8


def check(failures, what, actual, expected):
    if actual != expected:
        failures.append(f"{what}: {actual!r}, expected {expected!r}")


def main(path):
    data = open(path, "rb").read()
    failures = []
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    check(failures, "directory (reserved, type, count)", (reserved, kind, count), (0, 1, 1))
    width, height, colours, pad, planes, bits, size, offset = struct.unpack_from(
        "<BBBBHHII", data, 6)
    check(failures, "entry width x height", (width, height), (SIZE, SIZE))
    check(failures, "entry colours, padding", (colours, pad), (0, 0))
    check(failures, "entry planes, bits", (planes, bits), (1, 32))
    check(failures, "entry image size", size, 40 + PIXELS + MASK)
    check(failures, "entry image offset", offset, 22)
    check(failures, "file size", len(data), offset + size)

    image = data[offset:offset + size]
    (header_size, bitmap_width, bitmap_height, bitmap_planes, bitmap_bits, compression,
     _, _, _, palette, _) = struct.unpack_from("<IiiHHIIiiII", image, 0)
    check(failures, "bitmap header size", header_size, 40)
    check(failures, "bitmap width x height (image and mask)",
          (bitmap_width, bitmap_height), (SIZE, 2 * SIZE))
    check(failures, "bitmap planes, bits", (bitmap_planes, bitmap_bits), (1, 32))
    check(failures, "bitmap compression (none)", compression, 0)
    check(failures, "bitmap palette entries", palette, 0)
    pixels = image[40:40 + PIXELS]
    check(failures, "pixels that are not opaque",
          sum(1 for alpha in pixels[3::4] if alpha != 255), 0)
    mask = image[40 + PIXELS:]
    check(failures, "mask size", len(mask), MASK)
    check(failures, "mask bytes that are not zero", sum(1 for byte in mask if byte), 0)

    for failure in failures:
        print(f"{path}: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
