#!/usr/bin/env python3
"""Makes A4 black-and-white text pages at 300 dpi, slanted by known angles, for deskew_bench.

Each page is typeset level with ImageMagick, turned so that its text lines rise to the right
by ANGLE degrees (negative: fall to the right), cropped back to A4, thresholded and written
as a Group 4 TIFF named page_NN_<ANGLE>deg.tif, which deskew_bench reads the true angle from.

    bench/make_skewed_pages.py OUTDIR [ANGLE ...]

Without angles: 0, then +-0.5 to +-5 in steps of 0.5.
"""
import os
import random
import subprocess
import sys
import textwrap

WORDS = (
    "loan case document borrower amount interest signature branch account payment schedule "
    "collateral approval review credit period guarantor statement income property appraisal "
    "the of and to in for with by on at from is be as this that"
).split()


def page_lines(seed):
    rng = random.Random(seed)
    lines = []
    while len(lines) < 56:
        words = [rng.choice(WORDS) for _ in range(rng.randint(40, 110))]
        paragraph = " ".join(words).capitalize() + "."
        lines.extend(textwrap.wrap(paragraph, 84))
        lines.append("")
    return lines[:56]


def make_page(path, angle, seed):
    args = ["convert", "-size", "2480x3508", "xc:white", "-font", "DejaVu-Sans", "-pointsize", "40",
            "-fill", "black"]
    y = 260
    for line in page_lines(seed):
        if line:
            args += ["-annotate", "+200+%d" % y, line]
        y += 54
    # ImageMagick turns clockwise for positive angles; text rising to the right needs the
    # opposite turn.
    args += ["-background", "white", "-rotate", "%g" % -angle, "-gravity", "center", "-extent", "2480x3508",
             "+repage", "-threshold", "50%", "-monochrome", "-density", "300", "-units", "PixelsPerInch",
             "-compress", "Group4", path]
    subprocess.run(args, check=True)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    angles = [float(a) for a in sys.argv[2:]]
    if not angles:
        angles = [0.0] + [s * k / 2 for k in range(1, 11) for s in (1, -1)]
    os.makedirs(out, exist_ok=True)
    for i, angle in enumerate(angles):
        path = os.path.join(out, "page_%02d_%+.2fdeg.tif" % (i, angle))
        make_page(path, angle, 1000 + i)
        print(path)


if __name__ == "__main__":
    main()
