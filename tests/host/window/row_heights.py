#!/usr/bin/env python3
"""Checks that a scaled window picture gives every VGA pixel row the same
height: each screen row is taken as a mix of the two VGA rows nearest to
it (a blended row at an edge, or one of them alone), and the shares of each
VGA row are summed. Nearest-neighbour scaling at 960 x 720 gives rows of 3
and 4 screen rows; sharp scaling gives each 3.6, blended at the edges.

usage: row_heights.py VGA.png WINDOW.png  (exit 1 when a row is off by more
than half a screen row from the mean)"""
import subprocess
import sys


def rgb_rows(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True, text=True)
    width, height = map(int, size.stdout.split())
    data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    stride = width * 3
    return width, height, [data[y * stride:(y + 1) * stride] for y in range(height)]


def main():
    vga_width, vga_height, vga = rgb_rows(sys.argv[1])
    width, height, window = rgb_rows(sys.argv[2])
    # The VGA rows at the window's width, each pixel repeated as the stage does.
    columns = [x * vga_width // width for x in range(width)]
    wide = [bytes(b for x in columns for b in row[3 * x:3 * x + 3]) for row in vga]
    scale = height / vga_height
    share = [0.0] * vga_height
    for y in range(height):
        centre = (y + 0.5) / scale - 0.5
        upper = min(max(int(centre), 0), vga_height - 2)
        a, b, s = wide[upper], wide[upper + 1], window[y]
        d = sum((p - q) * (p - q) for p, q in zip(a, b))
        if d == 0:
            alpha = 1.0 if centre - upper < 0.5 else 0.0
        else:
            alpha = sum((p - q) * (r - q) for p, q, r in zip(a, b, s)) / d
            alpha = min(max(alpha, 0.0), 1.0)
        share[upper] += alpha
        share[upper + 1] += 1.0 - alpha
    # Only rows unlike both neighbours tell their height; the outermost are
    # cut by the picture's edge.
    def distinct(r):
        return wide[r] != wide[r - 1] and wide[r] != wide[r + 1] and wide[r - 1] != wide[r + 1]
    checked = [r for r in range(2, vga_height - 2) if distinct(r) and distinct(r - 1) and distinct(r + 1)]
    heights = [share[r] for r in checked]
    worst = max(abs(h - scale) for h in heights)
    print(f"row heights: {len(checked)} VGA rows checked, {min(heights):.2f} to {max(heights):.2f} "
          f"screen rows (each should be {scale:.2f})")
    return 0 if worst <= 0.5 else 1


if __name__ == "__main__":
    sys.exit(main())
