#!/usr/bin/env python3
"""Makes A4 black-and-white pages for barcode_bench: forms with a case number
(Code 128, set C) and a form identifier (Code 128 or Code 39), text and table
rules, at 300 dpi (and a few at 200 dpi), clean, turned by 90/180/270 degrees,
skewed, noisy and with a black scanner border, plus pages without barcodes.

Each page NAME.tif (CCITT Group 4) has NAME.txt beside it with the texts it
carries, one TEXT@ANGLE a line; pages without barcodes have no .txt file.

Needs zint and ImageMagick. Usage: barcode_pages.py OUTPUT_FOLDER [PAGES_PER_KIND]
"""
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile

ANGLE_OF_ROTATION = {0: 0, 90: 270, 180: 180, 270: 90}
WORDS = ("loan applicant branch signature amount contract guarantor income statement copy original "
         "date seal bank account period rate repayment schedule property address owner").split()


def run(args):
    subprocess.run(args, check=True)


def form_id(rng):
    doc = rng.choice(["ZZZZZ", "YYYYY", "10000", "20410", "31007"]) + f"{rng.randrange(1000):03d}"
    return doc + f"{rng.randrange(1, 20):02d}" + rng.choice(["0000A", "00001", "0101B", "10000"])


def case_no(rng):
    return f"2026{rng.randrange(1, 13):02d}{rng.randrange(1, 29):02d}" + f"{rng.randrange(10**8):08d}"


def make_page(out, name, rng, dpi, rotation=0, skew=0.0, noise=0.0, border=0, barcodes=True):
    width, height = int(8.27 * dpi), int(11.69 * dpi)
    module = rng.choice([2, 3]) if dpi == 300 else 2
    codes = []
    with tempfile.TemporaryDirectory() as tmp:
        args = ["convert", "-size", f"{width}x{height}", "xc:white", "-font", "DejaVu-Sans"]
        if barcodes:
            codes = [("CODE128", case_no(rng))]
            fid = form_id(rng)
            codes.append(("CODE39" if rng.random() < 0.4 else "CODE128", fid))
            spots = [(int(4.6 * dpi), int(0.5 * dpi)), (int(0.7 * dpi), int(0.5 * dpi))]
            for i, ((symbology, text), (x, y)) in enumerate(zip(codes, spots)):
                png = os.path.join(tmp, f"b{i}.png")
                run(["zint", f"--barcode={symbology}", f"--data={text}", f"--scale={module / 2}",
                     f"--height={int(0.45 * dpi / module)}", "-o", png])
                args += [png, "-geometry", f"+{x}+{y}", "-composite"]
        # Body: a title, paragraphs of text and a table.
        args += ["-pointsize", str(16 * dpi // 72), "-annotate", f"+{int(0.7 * dpi)}+{int(1.9 * dpi)}",
                 "APPLICATION FOR A LOAN - SUPPORTING DOCUMENT"]
        args += ["-pointsize", str(10 * dpi // 72)]
        y = 2.4
        for _ in range(18):
            line = " ".join(rng.choice(WORDS) for _ in range(11))
            args += ["-annotate", f"+{int(0.7 * dpi)}+{int(y * dpi)}", line]
            y += 0.22
        top, bottom = int(6.6 * dpi), int(10.4 * dpi)
        args += ["-fill", "none", "-stroke", "black", "-strokewidth", str(max(1, dpi // 100))]
        for r in range(9):
            yy = top + r * (bottom - top) // 8
            args += ["-draw", f"line {int(0.7 * dpi)},{yy} {int(7.5 * dpi)},{yy}"]
        for c in (0.7, 2.5, 4.4, 6.0, 7.5):
            args += ["-draw", f"line {int(c * dpi)},{top} {int(c * dpi)},{bottom}"]
        args += ["-stroke", "none", "-fill", "black"]
        for r in range(8):
            args += ["-annotate", f"+{int(0.8 * dpi)}+{top + r * (bottom - top) // 8 + dpi // 5}",
                     f"{rng.choice(WORDS)} {rng.randrange(100000)}"]
        if skew:
            args += ["-background", "white", "-rotate", str(skew), "+repage"]
        if rotation:
            args += ["-rotate", str(rotation)]
        if noise:
            args += ["-threshold", "50%", "-seed", "7", "-attenuate", str(noise), "+noise", "Impulse"]
        if border:
            args += ["-bordercolor", "black", "-border", f"{border}x{border // 2}"]
        args += ["-colorspace", "gray", "-threshold", "55%", "-type", "bilevel", "-units", "PixelsPerInch",
                 "-density", str(dpi), "-compress", "Group4", "TIFF:" + os.path.join(out, name + ".tif")]
        run(args)
    if codes:
        with open(os.path.join(out, name + ".txt"), "w") as f:
            for _, text in codes:
                f.write(f"{text}@{ANGLE_OF_ROTATION[rotation]}\n")


def main():
    out = sys.argv[1]
    per_kind = int(sys.argv[2]) if len(sys.argv) > 2 else 4
    os.makedirs(out, exist_ok=True)
    jobs = []
    for i in range(per_kind):
        for rotation in (0, 90, 180, 270):
            jobs.append(("clean", dict(dpi=300, rotation=rotation)))
        jobs.append(("skew", dict(dpi=300, skew=None, rotation=(0, 180))))
        jobs.append(("noise", dict(dpi=300, noise=None, rotation=(0, 90))))
        jobs.append(("border", dict(dpi=300, border=None, rotation=(0, 270))))
        jobs.append(("clean200", dict(dpi=200, rotation=(0, 90, 180, 270))))
        jobs.append(("none", dict(dpi=300, barcodes=False, noise=(0, 0.3))))

    def make(n, kind, spec):
        # Each page draws from its own generator, so pages do not depend on the order they are made in.
        rng = random.Random(2026 * 1000 + n)
        kw = dict(spec)
        for key, value in spec.items():
            if isinstance(value, tuple):
                kw[key] = rng.choice(value)
        if kind == "skew":
            kw["skew"] = rng.choice([-3, -2, -1, 1, 2, 3]) * rng.uniform(0.4, 1.0)
        if kind == "noise":
            kw["noise"] = rng.uniform(0.2, 0.5)
        if kind == "border":
            kw["border"] = rng.randrange(30, 120)
        suffix = f"_r{kw['rotation']}" if "rotation" in kw else ""
        make_page(out, f"{kind}_{n:03d}{suffix}", rng, **kw)

    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for future in [pool.submit(make, n, kind, spec) for n, (kind, spec) in enumerate(jobs)]:
            future.result()


if __name__ == "__main__":
    main()
