#!/usr/bin/env python3
"""Measures the scanline profile of a scaled picture against its VGA frame.

In each VGA row, on the columns where that row and the rows above and below
it hold one colour for two pixels either side (so that the scaling leaves
the colour as it was), each screen row's brightness is the scaled picture's
brightest channel over the VGA colour's, the median over those columns.
Per VGA row, its brightest screen row is the profile's peak and its darkest
the dip (a VGA row's screen rows are those whose centre lies in it).

usage: scanline_profile.py VGA.png PICTURE.png [X Y WIDTH HEIGHT]
  X Y WIDTH HEIGHT: where the VGA picture lies in PICTURE (default: all of it)
Exit status 1 when the peaks, or the dips, of the measured rows differ by
more than 2 % of the peak, or no row could be measured."""
import sys

sys.dont_write_bytecode = True  # no cache beside the sources
from picture_file import read_rgb  # noqa: E402


def main():
    vga_width, vga_height, vga = read_rgb(sys.argv[1])
    width, height, picture = read_rgb(sys.argv[2])
    x0, y0, area_width, area_height = map(int, sys.argv[3:7]) if len(sys.argv) > 6 else (0, 0, width, height)

    def colour(x, y):
        i = (y * vga_width + x) * 3
        return vga[i:i + 3]

    peaks, dips = [], []
    for row in range(1, vga_height - 1):
        # Dark colours measure coarsely in 8 bits: 40 and up.
        columns = [x for x in range(2, vga_width - 2)
                   if max(colour(x, row)) >= 40 and
                   len({colour(x + dx, row + dy) for dx in range(-2, 3) for dy in (-1, 0, 1)}) == 1]
        if len(columns) < 4:
            continue
        levels = []
        for k in range(area_height):
            if (2 * k + 1) * vga_height // (2 * area_height) != row:
                continue
            ratios = []
            for x in columns:
                c = colour(x, row)
                channel = max(range(3), key=lambda i: c[i])
                px = x0 + (2 * x + 1) * area_width // (2 * vga_width)
                ratios.append(picture[((y0 + k) * width + px) * 3 + channel] / c[channel])
            ratios.sort()
            levels.append(ratios[len(ratios) // 2])
        peaks.append(max(levels))
        dips.append(min(levels))
    if not peaks:
        print("scanline profile: no VGA row with flat colour to measure")
        return 1
    top = max(peaks)
    peak_spread = (max(peaks) - min(peaks)) / top
    dip_spread = (max(dips) - min(dips)) / top
    print(f"scanline profile: {len(peaks)} VGA rows measured; peak {min(peaks):.3f} to {max(peaks):.3f} "
          f"({100 * peak_spread:.1f} %), dip {min(dips):.3f} to {max(dips):.3f} ({100 * dip_spread:.1f} %)")
    return 0 if peak_spread <= 0.02 and dip_spread <= 0.02 and min(dips) < 0.9 * top else 1


if __name__ == "__main__":
    sys.exit(main())
