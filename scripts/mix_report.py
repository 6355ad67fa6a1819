#!/usr/bin/env python3
"""Reads what SDL's disk audio driver wrote (SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=FILE:
interleaved 32-bit float stereo at 44100 Hz) and prints the peak, the count of samples at
or beyond full scale, the RMS over the whole run and the loudest second.

    mix_report.py FILE [--skip SECONDS]
"""
import argparse
import array
import math
import sys

RATE = 44100


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("file")
    ap.add_argument("--skip", type=float, default=0, help="seconds at the start left out (start-up silence)")
    args = ap.parse_args()
    data = array.array("f")
    with open(args.file, "rb") as f:
        raw = f.read()
    data.frombytes(raw[: len(raw) // 4 * 4])
    if sys.byteorder != "little":
        data.byteswap()
    start = int(args.skip * RATE) * 2
    samples = data[start:]
    if not samples:
        print("no samples", file=sys.stderr)
        return 1
    peak = 0.0
    clipped = 0
    squares = 0.0
    second = RATE * 2
    loudest = 0.0
    acc = 0.0
    for i, x in enumerate(samples):
        a = abs(x)
        if a > peak:
            peak = a
        if a >= 1.0:
            clipped += 1
        sq = x * x
        squares += sq
        acc += sq
        if (i + 1) % second == 0:
            loudest = max(loudest, math.sqrt(acc / second))
            acc = 0.0
    rms = math.sqrt(squares / len(samples))
    print(f"seconds={len(samples) / 2 / RATE:.1f} peak={peak:.4f} clipped={clipped} rms={rms:.4f} loudest_second_rms={loudest:.4f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
