#!/usr/bin/env python3
"""Compares two sets of images pixel by pixel, decoded to RGB by ffmpeg.

usage: compare_images.py DIR_A DIR_B [--max-level L] [--max-fraction F]

Every PNG in DIR_A must exist in DIR_B with the same size. A pixel channel may differ by at most L
levels (default 0), and at most F of all channel values may differ at all (default 0). Prints one
line per image that differs and a summary; exits 1 when a limit is passed.
"""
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


def main():
    args = sys.argv[1:]
    max_level, max_fraction = 0, 0.0
    if "--max-level" in args:
        i = args.index("--max-level")
        max_level = int(args[i + 1])
        del args[i:i + 2]
    if "--max-fraction" in args:
        i = args.index("--max-fraction")
        max_fraction = float(args[i + 1])
        del args[i:i + 2]
    first, second = args
    names = sorted(n for n in os.listdir(first) if n.endswith(".png"))
    if not names:
        print(f"no images in {first}")
        return 1
    failed = 0
    for name in names:
        other = os.path.join(second, name)
        if not os.path.exists(other):
            print(f"{name}: missing in {second}")
            failed = 1
            continue
        wa, ha, a = decode(os.path.join(first, name))
        wb, hb, b = decode(other)
        if (wa, ha) != (wb, hb):
            print(f"{name}: {wa}x{ha} against {wb}x{hb}")
            failed = 1
            continue
        if a == b:
            continue
        differing = [(i, abs(x - y)) for i, (x, y) in enumerate(zip(a, b)) if x != y]
        worst = max(d for _, d in differing)
        fraction = len(differing) / len(a)
        xs = [(i // 3) % wa for i, _ in differing]
        ys = [(i // 3) // wa for i, _ in differing]
        print(f"{name}: {len(differing)} channel values differ ({fraction:.5%}), by up to {worst}, "
              f"in x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)}")
        if worst > max_level or fraction > max_fraction:
            failed = 1
    print(f"{len(names)} images compared: {'over the limits' if failed else 'within the limits'}")
    return failed


if __name__ == "__main__":
    sys.exit(main())
