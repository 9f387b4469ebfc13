#!/usr/bin/env python3
"""Makes the scan batch that the virtual source plays back in the scanning tests.

Needs zint and ImageMagick (convert). Pages are 1-bit, 200 dpi, four inches wide
(the double-width sheet eight), in playing order by file name:

  p01 divider sheet: divider form A0000001010001A and case number 2026121200000001
  p02 application form B0000001010001A, turned 180 degrees
  p03 guide sheet G0000001010001A
  p04 a page without barcodes (takes the guide form)
  p05 form C0000001010001A, turned 90 degrees clockwise
  p06 a blank page
  p07 a sheet whose only barcode is NOSAVE01 (listed in NO_SAVE_FORM_ID)
  p08 form C0000001020001A, slanted by 2.5 degrees
  p09 divider sheet without a case number (opens an unassigned case)
  p10 double-width sheet: D0000001010001A on the left half, E0000001010001A on the right

It also makes the demo batch in demo_batch/, from the forms of the demo server
(tools/fakeserver/data): A4 pages, 1-bit, 200 dpi, each full of text so that
none falls under the server's blank-page limit:

  d01 case divider 90000002011112A (not filed: it is listed in NO_SAVE_FORM_ID)
  d02 loan application, first page 10000001011112A, with case number 2026121200000001
  d03 loan application, second page 10000001021112A
  d04 identity card copy 10000002011112A
  d05 proof of income 10000003011112A (a divided document)
  d06 personal data consent 10000007011112A

And it makes the A4 page of bench/pipeline_bench in a4/: a 300-dpi
black-and-white page turned upside down (Group 4 TIFF) with form
C0000001010001A and case number 2026121200000001.

Run from anywhere: python3 make_batch.py [output folder]
"""
import os
import subprocess
import sys
import tempfile

OUT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                          "batch"))
DPI = 200
W, H = 4 * DPI, 5 * DPI

TEXT = ["Loan case papers", "Applicant: sample", "Branch 0213 desk 4", "Checked and signed"]


def run(*args):
    subprocess.run(args, check=True)


def barcode(tmp, text, index):
    path = os.path.join(tmp, f"bc{index}.png")
    run("zint", "--barcode=CODE128", f"--data={text}", f"--scale={DPI / 200}", "--height=40", "--whitesp=0",
        "-o", path)
    return path


def sheet(tmp, name, codes, width=W, text=True, x0=0):
    """Barcodes one below the other at the left of each four-inch panel, text at the bottom."""
    args = ["convert", "-size", f"{width}x{H}", "xc:white"]
    for i, (panel, data) in enumerate(codes):
        args += [barcode(tmp, data, f"{name}{i}"), "-geometry", f"+{panel * W + int(0.4 * DPI)}+{int(0.4 * DPI) + i * int(0.7 * DPI)}",
                 "-composite"]
    if text:
        args += ["-font", "DejaVu-Sans", "-pointsize", "30"]
        for panel in range(width // W):
            for i, line in enumerate(TEXT):
                args += ["-annotate", f"+{panel * W + int(0.4 * DPI)}+{int(2.6 * DPI) + i * int(0.45 * DPI)}", line]
    out = os.path.join(tmp, name + "_flat.png")
    run(*args, out)
    return out


def finish(src, target, rotate=0, skew=0.0, fmt="PNG"):
    args = ["convert", src]
    if skew:
        args += ["-background", "white", "-rotate", str(skew), "-gravity", "center", "-extent", f"{W}x{H}", "+repage"]
    if rotate:
        args += ["-rotate", str(rotate)]
    args += ["-colorspace", "gray", "-threshold", "50%", "-type", "bilevel", "-units", "PixelsPerInch", "-density",
             str(DPI), "-strip"]
    if fmt == "TIF":
        args += ["-compress", "Group4", "TIFF:" + target]
    elif fmt == "BMP":
        args += ["BMP3:" + target]
    else:
        args += ["-define", "png:include-chunk=pHYs", "PNG:" + target]
    run(*args)


def main():
    os.makedirs(OUT, exist_ok=True)
    for f in os.listdir(OUT):
        os.remove(os.path.join(OUT, f))
    pages = [
        ("p01", [(0, "A0000001010001A"), (0, "2026121200000001")], {}, "PNG"),
        ("p02", [(0, "B0000001010001A")], {"rotate": 180}, "TIF"),
        ("p03", [(0, "G0000001010001A")], {}, "PNG"),
        ("p04", [], {}, "BMP"),
        ("p05", [(0, "C0000001010001A")], {"rotate": 90}, "PNG"),
        ("p06", None, {}, "PNG"),
        ("p07", [(0, "NOSAVE01")], {}, "PNG"),
        ("p08", [(0, "C0000001020001A")], {"skew": 2.5}, "TIF"),
        ("p09", [(0, "A0000001010001A")], {}, "PNG"),
        ("p10", [(0, "D0000001010001A"), (1, "E0000001010001A")], {"width": 2 * W}, "PNG"),
    ]
    with tempfile.TemporaryDirectory() as tmp:
        for name, codes, opts, fmt in pages:
            width = opts.pop("width", W)
            src = sheet(tmp, name, codes or [], width=width, text=codes is not None)
            ext = {"PNG": ".png", "TIF": ".tif", "BMP": ".bmp"}[fmt]
            finish(src, os.path.join(OUT, name + ext), fmt=fmt, **opts)


def a4(name, dpi, grey, rotate):
    """An A4 page: the two barcodes at the top, lines of text below."""
    width, height = int(8.27 * dpi), int(11.69 * dpi)
    folder = os.path.join(os.path.dirname(OUT), "a4")
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        args = ["convert", "-size", f"{width}x{height}", "xc:white"]
        for i, data in enumerate(["C0000001010001A", "2026121200000001"]):
            path = os.path.join(tmp, f"bc{i}.png")
            run("zint", "--barcode=CODE128", f"--data={data}", f"--scale={dpi / 200}", "--height=40", "--whitesp=0",
                "-o", path)
            args += [path, "-geometry", f"+{int(0.8 * dpi + i * 3.4 * dpi)}+{int(0.6 * dpi)}", "-composite"]
        args += ["-font", "DejaVu-Sans", "-pointsize", str(11 * dpi // 72)]
        for i in range(40):
            args += ["-annotate", f"+{int(0.8 * dpi)}+{int(1.8 * dpi + i * 0.22 * dpi)}",
                     f"{i + 1:02d}. {TEXT[i % len(TEXT)]} - loan application supporting document line"]
        if rotate:
            args += ["-rotate", str(rotate)]
        args += ["-colorspace", "gray", "-units", "PixelsPerInch", "-density", str(dpi), "-strip"]
        if grey:
            args += ["-quality", "50", "JPEG:" + os.path.join(folder, name + ".jpg")]
        else:
            args += ["-threshold", "50%", "-type", "bilevel", "-compress", "Group4",
                     "TIFF:" + os.path.join(folder, name + ".tif")]
        run(*args)


def demo():
    """The demo server's sample batch: one numbered case with four documents."""
    dpi = 200
    width, height = int(8.27 * dpi), int(11.69 * dpi)
    folder = os.path.join(os.path.dirname(OUT), "demo_batch")
    os.makedirs(folder, exist_ok=True)
    for f in os.listdir(folder):
        os.remove(os.path.join(folder, f))
    pages = [
        ("d01", ["90000002011112A"], "Case divider"),
        ("d02", ["10000001011112A", "2026121200000001"], "Loan application, page 1"),
        ("d03", ["10000001021112A"], "Loan application, page 2"),
        ("d04", ["10000002011112A"], "Identity card copy"),
        ("d05", ["10000003011112A"], "Proof of income"),
        ("d06", ["10000007011112A"], "Personal data consent"),
    ]
    with tempfile.TemporaryDirectory() as tmp:
        for name, codes, title in pages:
            args = ["convert", "-size", f"{width}x{height}", "xc:white"]
            for i, data in enumerate(codes):
                path = os.path.join(tmp, f"{name}{i}.png")
                run("zint", "--barcode=CODE128", f"--data={data}", f"--scale={dpi / 200}", "--height=40",
                    "--whitesp=0", "-o", path)
                args += [path, "-geometry", f"+{int(0.8 * dpi + i * 3.4 * dpi)}+{int(0.6 * dpi)}", "-composite"]
            args += ["-font", "DejaVu-Sans", "-pointsize", str(20 * dpi // 72),
                     "-annotate", f"+{int(0.8 * dpi)}+{int(1.7 * dpi)}", title,
                     "-pointsize", str(11 * dpi // 72)]
            for i in range(36):
                args += ["-annotate", f"+{int(0.8 * dpi)}+{int(2.3 * dpi + i * 0.24 * dpi)}",
                         f"{i + 1:02d}. {TEXT[i % len(TEXT)]} - {title.lower()} line for the demo case"]
            args += ["-colorspace", "gray", "-threshold", "50%", "-type", "bilevel", "-units", "PixelsPerInch",
                     "-density", str(dpi), "-strip", "-compress", "Group4", "TIFF:" + os.path.join(folder, name + ".tif")]
            run(*args)


if __name__ == "__main__":
    main()
    demo()
    a4("a4_bw300", 300, False, 180)
