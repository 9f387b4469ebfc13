#!/usr/bin/env python3
"""Makes the barcode fixture pages: small 1-bit PNG pages at 200 and 300 dpi.

Needs zint and ImageMagick (convert). Each page NAME.png that carries barcodes
has NAME.txt beside it with one line per barcode, TEXT@ANGLE, where ANGLE is the
reading direction the reader must report (0 left to right, 180 right to left,
270 top to bottom, 90 bottom to top). Pages under none/ must read nothing.

Run from anywhere: python3 make_fixtures.py [output folder]
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

OUT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))

CASE_NO = "2026121200000137"        # 16-digit case number: Code 128 set C
FORM_SWITCH = "10000001010101A"     # form identifier: set C, then a switch to set B
FORM_SET_B = "ZZZZZ00101ABCDE"      # custom-document form identifier, set B throughout
FORM_CODE39 = "YYYYY0020100001"     # form identifier in Code 39

# (symbology for zint, text) for the four barcodes of a sample page.
SAMPLE = [("CODE128", CASE_NO), ("CODE128", FORM_SWITCH), ("CODE128B", FORM_SET_B), ("CODE39", FORM_CODE39)]

# Rotation of the page (clockwise, as ImageMagick turns it) -> reading direction.
ANGLE_OF_ROTATION = {0: 0, 90: 270, 180: 180, 270: 90}

LOREM = ["Loan application - supporting documents", "Applicant signature and date",
         "Please keep this sheet with the case papers", "Branch 0213  Desk 4  Checked by"]


def run(*args):
    subprocess.run(args, check=True)


def barcode(tmp, symbology, text, dpi, index):
    """A barcode image with a module of 0.01 inch and a height of 0.4 inch."""
    module_px = dpi / 100
    path = os.path.join(tmp, f"bc{index}.png")
    run("zint", f"--barcode={symbology}", f"--data={text}", f"--scale={module_px / 2}", "--height=40",
        "--whitesp=0", "-o", path)
    return path


def page(name, dpi, codes, rotation=0, skew=0.0, noise=0.0, border=0, text=True, extra=None, folder=".",
         expected=True):
    """Lays the barcodes out one below the other with lines of text between them."""
    width, height = int(5.2 * dpi), int(0.6 * dpi * max(len(codes), 2) + 0.6 * dpi)
    with tempfile.TemporaryDirectory() as tmp:
        args = ["convert", "-size", f"{width}x{height}", "xc:white"]
        y = int(0.3 * dpi)
        for i, (symbology, data) in enumerate(codes):
            args += [barcode(tmp, symbology, data, dpi, i), "-geometry", f"+{int(0.4 * dpi)}+{y}", "-composite"]
            y += int(0.6 * dpi)
        if text:
            args += ["-font", "DejaVu-Sans", "-pointsize", str(10 * dpi // 72 // 1)]
            for i, line in enumerate(LOREM[:max(len(codes), 2)]):
                args += ["-annotate", f"+{int(3.1 * dpi)}+{int(0.3 * dpi) + i * int(0.6 * dpi) + dpi // 10}",
                         line[:22]]
        if extra:
            args += extra(dpi, width, height)
        if skew:
            args += ["-background", "white", "-rotate", str(skew)]
        if rotation:
            args += ["-rotate", str(rotation)]
        if noise:
            # Salt and pepper: flip a share of the pixels after thresholding.
            args += ["-threshold", "50%", "-seed", "7", "-attenuate", str(noise), "+noise", "Impulse"]
        if border:
            args += ["-bordercolor", "black", "-border", str(border)]
        target = os.path.join(OUT, folder, name + ".png")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        args += ["-colorspace", "gray", "-threshold", "50%", "-type", "bilevel", "-units", "PixelsPerInch",
                 "-density", str(dpi), "-strip", "-define", "png:include-chunk=pHYs", "PNG:" + target]
        run(*args)
    if codes and expected:
        angle = ANGLE_OF_ROTATION[rotation]
        with open(os.path.join(OUT, folder, name + ".txt"), "w") as f:
            for _, data in codes:
                f.write(f"{data}@{angle}\n")


def ruled_table(dpi, width, height):
    """Form rules and a solid black block: long bars but no barcode."""
    step = dpi // 8
    args = ["-fill", "black", "-stroke", "black"]
    for x in range(int(0.2 * dpi), width - int(0.2 * dpi), step):
        args += ["-draw", f"line {x},{int(0.2 * dpi)} {x},{height - int(0.2 * dpi)}"]
    args += ["-draw", f"rectangle {width // 3},{height // 3} {width // 2},{height // 2}"]
    return args


def main():
    random.seed(7)
    for sub in ("clean", "skewed", "noisy", "bordered", "none"):
        shutil.rmtree(os.path.join(OUT, sub), ignore_errors=True)
    for dpi in (200, 300):
        for rotation in (0, 90, 180, 270):
            page(f"sample_{dpi}_r{rotation}", dpi, SAMPLE, rotation=rotation, folder="clean")
        page(f"skew_{dpi}_plus2", dpi, SAMPLE, skew=2.0, folder="skewed")
        page(f"skew_{dpi}_minus3_r90", dpi, SAMPLE, skew=-3.0, rotation=90, folder="skewed")
        page(f"noise_{dpi}", dpi, SAMPLE, noise=0.3, folder="noisy")
        page(f"noise_{dpi}_r180", dpi, SAMPLE, noise=0.3, rotation=180, folder="noisy")
        page(f"border_{dpi}", dpi, SAMPLE, border=dpi // 6, folder="bordered")
        page(f"border_{dpi}_r270", dpi, SAMPLE, border=dpi // 6, rotation=270, folder="bordered")
        page(f"text_{dpi}", dpi, [], folder="none")
        page(f"rules_{dpi}", dpi, [], extra=ruled_table, folder="none")
        page(f"rules_{dpi}_r90", dpi, [], extra=ruled_table, rotation=90, folder="none")
        page(f"noise_{dpi}", dpi, [], noise=0.5, folder="none")
    # Texts the reader refuses although the symbols are sound.
    page("refused_300", 300, [("CODE39", "AB%C"), ("CODE128B", "FORM:1")], folder="none", expected=False)


if __name__ == "__main__":
    main()
