#!/usr/bin/env python3
"""Levels of a recording of the game's sound: the float32 stereo 44100 Hz file SDL's disk audio driver
writes (SDL_AUDIODRIVER=disk, SDL_DISKAUDIOFILE). Prints the peak and the RMS in dBFS, over the whole
file and over the part where something sounds (silent stretches of the start and the end left out).
Usage: tools/mix-levels.py FILE..."""
import array
import math
import sys


def levels(path):
    samples = array.array("f")
    with open(path, "rb") as f:
        samples.frombytes(f.read())
    if sys.byteorder != "little":
        samples.byteswap()
    first = next((i for i, v in enumerate(samples) if abs(v) > 1e-4), 0)
    last = len(samples) - next((i for i, v in enumerate(reversed(samples)) if abs(v) > 1e-4), 0)
    part = samples[first:last] if last > first else samples
    peak = max((abs(v) for v in part), default=0.0)
    rms = math.sqrt(sum(v * v for v in part) / len(part)) if part else 0.0
    clipped = sum(1 for v in part if abs(v) >= 1.0)
    db = lambda x: 20 * math.log10(x) if x > 0 else float("-inf")
    return len(part) / 2 / 44100, db(peak), db(rms), clipped


for path in sys.argv[1:]:
    seconds, peak, rms, clipped = levels(path)
    print(f"{path}: {seconds:.1f} s, peak {peak:.1f} dBFS, RMS {rms:.1f} dBFS, {clipped} samples at full scale")
