#!/usr/bin/env python3
"""Compares two sets of images pixel by pixel, decoded to RGB by ffmpeg.

usage: compare_images.py DIR_A DIR_B [--max-level L] [--max-fraction F]
                         [--max-mean M] [--pixels-within L2 --min-share S]

Every PNG in DIR_A must exist in DIR_B with the same size. Limits, each checked when given:
a channel may differ by at most L levels (default 0), and at most F of all channel values may
differ at all (default 0); the mean absolute difference per channel is at most M levels; at
least S of the pixels have every channel within L2 levels. The first two default to exact
equality unless --max-mean is given. Prints one line per image that differs and a summary;
exits 1 when a limit is passed.
"""
import argparse
import os
import subprocess
import sys


def decode(path):
    probe = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                           capture_output=True, check=True)
    size = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                           "stream=width,height", "-of", "csv=p=0", path], capture_output=True, check=True, text=True)
    width, height = (int(v) for v in size.stdout.strip().split(","))
    return width, height, probe.stdout


def measure(a, b, width, within):
    """Differing channel values, the worst, the mean absolute difference, pixels off by more than
    within, and the bounding box of the differences."""
    differing = worst = total = far = 0
    x0, y0, x1, y1 = width, len(a), -1, -1
    for pixel in range(0, len(a), 3):
        d = [abs(a[pixel + c] - b[pixel + c]) for c in range(3)]
        top = max(d)
        if top == 0:
            continue
        differing += sum(1 for v in d if v)
        worst = max(worst, top)
        total += sum(d)
        far += top > within
        x, y = (pixel // 3) % width, (pixel // 3) // width
        x0, y0, x1, y1 = min(x0, x), min(y0, y), max(x1, x), max(y1, y)
    return differing, worst, total / len(a), far, (x0, y0, x1, y1)


def main():
    parser = argparse.ArgumentParser(usage=__doc__.splitlines()[2].replace("usage: ", ""))
    parser.add_argument("first")
    parser.add_argument("second")
    parser.add_argument("--max-level", type=int)
    parser.add_argument("--max-fraction", type=float)
    parser.add_argument("--max-mean", type=float)
    parser.add_argument("--pixels-within", type=int, default=255)
    parser.add_argument("--min-share", type=float, default=0.0)
    args = parser.parse_args()
    exact = args.max_mean is None
    max_level = args.max_level if args.max_level is not None else (0 if exact else 255)
    max_fraction = args.max_fraction if args.max_fraction is not None else (0.0 if exact else 1.0)
    names = sorted(n for n in os.listdir(args.first) if n.endswith(".png"))
    if not names:
        print(f"no images in {args.first}")
        return 1
    failed = 0
    for name in names:
        other = os.path.join(args.second, name)
        if not os.path.exists(other):
            print(f"{name}: missing in {args.second}")
            failed = 1
            continue
        wa, ha, a = decode(os.path.join(args.first, name))
        wb, hb, b = decode(other)
        if (wa, ha) != (wb, hb):
            print(f"{name}: {wa}x{ha} against {wb}x{hb}")
            failed = 1
            continue
        if a == b:
            continue
        differing, worst, mean, far, (x0, y0, x1, y1) = measure(a, b, wa, args.pixels_within)
        fraction = differing / len(a)
        share = 1.0 - far / (wa * ha)
        print(f"{name}: {differing} channel values differ ({fraction:.5%}), by up to {worst}, "
              f"in x {x0}..{x1}, y {y0}..{y1}; mean {mean:.3f} levels"
              + ("" if exact else f", {share:.4%} of pixels within {args.pixels_within}"))
        if (worst > max_level or fraction > max_fraction or (args.max_mean is not None and mean > args.max_mean)
                or share < args.min_share):
            failed = 1
    print(f"{len(names)} images compared: {'over the limits' if failed else 'within the limits'}")
    return failed


if __name__ == "__main__":
    sys.exit(main())
