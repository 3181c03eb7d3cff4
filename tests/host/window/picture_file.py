"""A picture file's pixels through ImageMagick, for the window's checks."""
import subprocess


def read_rgb(path):
    """(width, height, bytes): 8-bit red, green, blue, row by row."""
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True, text=True)
    width, height = map(int, size.stdout.split())
    data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    return width, height, data
