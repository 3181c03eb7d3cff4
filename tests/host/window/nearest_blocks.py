#!/usr/bin/env python3
"""Checks a window picture of --scaling nearest against its VGA frame: every
VGA pixel must be one block of whole screen pixels, all blocks of one size,
centred, and everything around them black; prints the blocks' size and the
picture's shape.

usage: nearest_blocks.py VGA.png WINDOW.png BLOCK_WIDTH BLOCK_HEIGHT
Exit status 1 when a pixel differs from that layout."""
import sys

sys.dont_write_bytecode = True  # no cache beside the sources
from picture_file import read_rgb  # noqa: E402


def main():
    vga_width, vga_height, vga = read_rgb(sys.argv[1])
    width, height, window = read_rgb(sys.argv[2])
    block_x, block_y = int(sys.argv[3]), int(sys.argv[4])
    picture_width, picture_height = vga_width * block_x, vga_height * block_y
    x0, y0 = (width - picture_width) // 2, (height - picture_height) // 2
    wrong = 0
    for y in range(height):
        inside_y = y0 <= y < y0 + picture_height
        row = window[y * width * 3:(y + 1) * width * 3]
        if not inside_y:
            wrong += sum(1 for x in range(width) if row[3 * x:3 * x + 3] != b"\0\0\0")
            continue
        vga_row = (y - y0) // block_y
        expected = bytearray(b"\0\0\0" * x0)
        for x in range(vga_width):
            i = (vga_row * vga_width + x) * 3
            expected += vga[i:i + 3] * block_x
        expected += b"\0\0\0" * (width - x0 - picture_width)
        if bytes(expected) != row:
            wrong += sum(1 for x in range(width) if row[3 * x:3 * x + 3] != expected[3 * x:3 * x + 3])
    print(f"nearest: blocks of {block_x} x {block_y} at {x0},{y0}: a picture of {picture_width} x {picture_height} "
          f"(shape {picture_width / picture_height:.3f}; 4:3 is 1.333); {wrong} pixels differ")
    return 0 if wrong == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
