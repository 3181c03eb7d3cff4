#!/usr/bin/env python3
"""Waits until the writer of the pipe or FIFO open on descriptor 3 is held
up by a reader that does not read: the pipe holds at least half its
capacity and has not grown for a second. A test of such a stall must not
signal the writer before then, however slowly a sanitizer build gets there.
Exits 1 if that does not happen within the given seconds.

  pipe_stalled.py [SECONDS]   (descriptor 3: the pipe, open for reading)
"""
import fcntl
import sys
import termios
import time

F_GETPIPE_SZ = 1032  # Linux fcntl: the pipe's capacity
STILL_SECONDS = 1.0

limit = time.monotonic() + (float(sys.argv[1]) if len(sys.argv) > 1 else 60)
capacity = fcntl.fcntl(3, F_GETPIPE_SZ)
last, since = -1, time.monotonic()
while time.monotonic() < limit:
    held = int.from_bytes(fcntl.ioctl(3, termios.FIONREAD, b"\0\0\0\0"), sys.byteorder, signed=True)
    now = time.monotonic()
    if held != last:
        last, since = held, now
    elif held >= capacity // 2 and now - since >= STILL_SECONDS:
        sys.exit(0)
    time.sleep(0.02)
sys.exit(1)
