#!/usr/bin/env python3
"""Makes the harder barcode pages and the barcode-only deskew pages.

    make_hard_fixtures.py barcodes OUT [COUNT] [SEED]  pages of one or two symbols each
    make_hard_fixtures.py small OUT [COUNT] [SEED]     200-dpi pages of 1.5 to 2.5 pixels a module
    make_hard_fixtures.py deskew OUT                   A4 pages without text lines, skewed
    make_hard_fixtures.py fixtures                     the small committed sets under hard/, small/ and deskew/

Symbols are encoded by zint (its --dump module bits) and drawn here at any module width
(1.5 to 4.5 pixels, edges rounded from the exact positions), so that widths between whole
pixels occur as they do on a scanner. ImageMagick then adds text on the same rows as the
symbol (beyond a quiet zone of at least 10 modules), ink spread or erosion of one pixel,
skew up to 5 degrees, salt-and-pepper noise and a quarter, half or three-quarter turn.

Each barcode page NAME.png has NAME.txt beside it, one TEXT@ANGLE a line (ANGLE the reading
direction the reader reports; control characters of set A as their names, "HT" for a tab).
Deskew pages are named NAME_<ANGLE>deg.tif (Group 4 TIFF; the angle rises to the right) and
.png. Needs zint and ImageMagick (convert).
"""
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ANGLE_OF_ROTATION = {0: 0, 90: 270, 180: 180, 270: 90}
CONTROL_NAMES = ("NUL SOH STX ETX EOT ENQ ACK BEL BS HT LF VT FF CR SO SI DLE DC1 DC2 DC3 DC4 NAK SYN ETB "
                 "CAN EM SUB ESC FS GS RS US").split()
WORDS = "loan case branch amount signature date copy seal period owner".split()


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.PIPE)


def modules_of(symbology, data):
    """Element widths in modules, bar first, from zint's module dump."""
    out = subprocess.run(["zint", f"--barcode={symbology}", "--esc", f"--data={data}", "--dump"], check=True,
                         stdout=subprocess.PIPE, text=True).stdout.split("\n")[0]
    bits = "".join(f"{int(h, 16):04b}"[: len(h) * 4] if len(h) == 1 else f"{int(h, 16):08b}" for h in out.split())
    bits = bits.rstrip("0")
    runs, current, length = [], "1", 0
    for b in bits:
        if b == current:
            length += 1
        else:
            runs.append(length)
            current, length = b, 1
    runs.append(length)
    return runs


def draw_symbol(path, runs, module, height, phase, wide_ratio=None):
    """A PBM of the symbol: element edges at the exact positions rounded to pixels."""
    if wide_ratio:  # Code 39: zint draws wide elements 2 modules wide
        runs = [wide_ratio if r == 2 else r for r in runs]
    edges, pos = [], phase
    for r in runs:
        edges.append(round(pos))
        pos += r * module
    edges.append(round(pos))
    width = edges[-1] + 1
    row = [0] * width
    for i in range(0, len(runs), 2):
        for x in range(edges[i], edges[i + 1]):
            row[x] = 1
    packed = bytearray()
    for x in range(0, width, 8):
        byte = 0
        for k in range(8):
            byte = byte << 1 | (row[x + k] if x + k < width else 0)
        packed.append(byte)
    with open(path, "wb") as f:
        f.write(b"P4\n%d %d\n" % (width, height) + bytes(packed) * height)
    return width


def readable(data):
    """The text the reader gives: set A control characters by their names."""
    return "".join(CONTROL_NAMES[ord(c)] if ord(c) < 32 else c for c in data)


def case_no(rng):
    return f"2026{rng.randrange(1, 13):02d}{rng.randrange(1, 29):02d}{rng.randrange(10 ** 8):08d}"


def symbol_choice(rng):
    """(zint symbology, data as zint takes it with --esc, expected text, Code 39 wide ratio)."""
    kind = rng.choice(["C", "C", "switch", "B", "A", "mixed", "39", "39"])
    if kind == "C":
        data = case_no(rng)
    elif kind == "switch":
        data = f"{rng.randrange(10 ** 7, 10 ** 8)}{rng.randrange(1, 20):02d}{rng.randrange(10000):04d}A"
    elif kind == "B":
        data = "ZZZZZ" + f"{rng.randrange(1000):03d}{rng.randrange(1, 20):02d}" + rng.choice(["ABCDE", "0101B"])
    elif kind == "A":
        data = "\\t" + "".join(rng.choice("ABCDEFGH0123456789") for _ in range(rng.randrange(5, 11)))
    elif kind == "mixed":
        data = rng.choice(["Case-", "Form.", "Doc-"]) + str(rng.randrange(10, 99999)) + rng.choice(["ab", "x", "Q"])
    else:
        data = rng.choice(["YYYYY", "CASE", "F-"]) + str(rng.randrange(10 ** 4, 10 ** 9))
        return "CODE39", data, data, rng.choice([2.25, 2.5, 3.0])
    text = data.replace("\\t", "\t")
    return ("CODE128B" if kind == "B" else "CODE128"), data, readable(text), None


def barcode_page(out, name, rng, dpi, module, rotation=0, skew=0.0, noise=0.0, ink=0, symbols=None,
                 text_beside=True, border=0, blur=0.0):
    symbols = symbols or [symbol_choice(rng) for _ in range(rng.choice([1, 2]))]
    texts = []
    with tempfile.TemporaryDirectory() as tmp:
        drawn = []
        for i, (symbology, data, text, ratio) in enumerate(symbols):
            pbm = os.path.join(tmp, f"s{i}.pbm")
            sym_h = int(rng.uniform(0.35, 0.55) * dpi)
            if blur:
                # Drawn four times finer and scaled down: edges between pixels become grey.
                w = draw_symbol(pbm, modules_of(symbology, data), 4 * module, sym_h, 4 * rng.random(), ratio)
                w = (w + 3) // 4
            else:
                w = draw_symbol(pbm, modules_of(symbology, data), module, sym_h, rng.random(), ratio)
            drawn.append((pbm, w, sym_h))
            texts.append(text)
        margin = int(1.5 * dpi) + int(10 * module) + 3
        width = max(int(6.5 * dpi), max(w for _, w, _ in drawn) + 2 * margin)
        height = int(0.3 * dpi + len(symbols) * 0.8 * dpi)
        args = ["convert", "-size", f"{width}x{height}", "xc:white", "-font", "DejaVu-Sans", "-fill", "black"]
        y = int(0.25 * dpi)
        for pbm, w, sym_h in drawn:
            quiet = int(10 * module) + 3
            x = (width - w) // 2
            scaled = ["(", pbm, "-filter", "Box", "-resize", "25%x100%", ")"] if blur else [pbm]
            args += scaled + ["-geometry", f"+{x}+{y}", "-composite"]
            if text_beside:
                # Text on the same rows, just outside the quiet zones.
                pt = str(10 * dpi // 72)
                words = " ".join(rng.choice(WORDS) for _ in range(3))
                args += ["-pointsize", pt, "-gravity", "NorthEast", "-annotate",
                         f"+{width - x + quiet}+{y + sym_h // 3}", words, "-gravity", "NorthWest",
                         "-annotate", f"+{x + w + quiet}+{y + sym_h // 3}", rng.choice(WORDS) + " 12"]
            y += int(0.8 * dpi)
        if blur:
            args += ["-blur", f"0x{blur}"]  # the scanner's optics
        if ink > 0:
            args += ["-morphology", "Erode", "Rectangle:2x2+0+0"]  # dark grows by a pixel
        elif ink < 0:
            args += ["-morphology", "Dilate", "Rectangle:2x2+0+0"]  # dark shrinks by a pixel
        if skew:
            args += ["-background", "white", "-rotate", f"{-skew}", "+repage"]
        if rotation:
            args += ["-rotate", str(rotation)]
        if noise:
            args += ["-threshold", "50%", "-seed", str(rng.randrange(10 ** 6)), "-attenuate", str(noise), "+noise",
                     "Impulse"]
        if border:
            # A scanner border: black beyond the paper's edges, wider at the sides.
            args += ["-bordercolor", "black", "-border", f"{border}x{border // 2}"]
        target = os.path.join(out, name + ".png")
        args += ["-colorspace", "gray", "-threshold", "50%", "-type", "bilevel", "-units", "PixelsPerInch",
                 "-density", str(dpi), "-strip", "-define", "png:include-chunk=pHYs", "PNG:" + target]
        run(args)
    with open(os.path.join(out, name + ".txt"), "w") as f:
        for text in texts:
            f.write(f"{text}@{ANGLE_OF_ROTATION[rotation]}\n")


def barcode_set(out, count, seed):
    os.makedirs(out, exist_ok=True)
    for n in range(count):
        rng = random.Random(seed * 100000 + n)
        dpi = rng.choice([200, 300])
        module = round(rng.uniform(1.5, 4.5), 2)
        kw = dict(rotation=rng.choice([0, 90, 180, 270]))
        trouble = rng.choice(["clean", "clean", "skew", "noise", "spread", "erode"])
        if trouble == "skew":
            kw["skew"] = round(rng.uniform(-5, 5), 1)
        elif trouble == "noise":
            kw["noise"] = round(rng.uniform(0.1, 0.4), 2)
        elif trouble in ("spread", "erode"):
            kw["ink"] = 1 if trouble == "spread" else -1
        name = f"{trouble}_{n:04d}_{dpi}_m{module:.2f}_r{kw['rotation']}"
        barcode_page(out, name, rng, dpi, module, **kw)
        print(name, flush=True)


def small_module_set(out, count, seed):
    """200-dpi symbols of 1.5 to 2.5 pixels a module, in turn: a set B Code 128 on a page with a
    scanner border, a Code 128 switching from set B to C and back on a skewed page, a Code 39 with
    a pixel of ink spread (these three seen through the scanner's optics: grey edges, blurred,
    thresholded), and any symbol with ink spread or erosion of a pixel and noise, a border or skew."""
    os.makedirs(out, exist_ok=True)
    for n in range(count):
        rng = random.Random(seed * 100000 + n)
        kind = ["setb_border", "switch_skew", "c39_spread", "mixed"][n % 4]
        kw = dict(rotation=rng.choice([0, 90, 180, 270]))
        if kind != "mixed":
            kw["blur"] = round(rng.uniform(0.4, 0.8), 2)
        if kind == "setb_border":
            module = round(rng.uniform(1.5, 1.8), 2)
            data = "ZZZZZ" + f"{rng.randrange(1000):03d}{rng.randrange(1, 20):02d}" + rng.choice(["ABCDE", "0101B"])
            kw.update(symbols=[("CODE128B", data, data, None)], border=rng.randrange(20, 80))
        elif kind == "switch_skew":
            module = round(rng.uniform(1.5, 1.8), 2)
            data = rng.choice(["Doc", "AB", "Form"]) + f"{rng.randrange(10 ** 7, 10 ** 8)}" + rng.choice(["xy", "Q", "ab"])
            kw.update(symbols=[("CODE128", data, data, None)], skew=round(rng.choice([-1, 1]) * rng.uniform(0.5, 3), 1))
        elif kind == "c39_spread":
            module = round(rng.uniform(2.2, 2.6), 2)
            data = rng.choice(["YYYYY", "CASE", "F-"]) + str(rng.randrange(10 ** 4, 10 ** 9))
            kw.update(symbols=[("CODE39", data, data, rng.choice([2.25, 2.5, 3.0]))], ink=1)
        else:
            module = round(rng.uniform(1.5, 2.5), 2)
            kw["ink"] = rng.choice([-1, 0, 1, 1])
            trouble = rng.choice(["clean", "noise", "border", "skew"])
            if trouble == "noise":
                kw["noise"] = round(rng.uniform(0.05, 0.25), 2)
            elif trouble == "border":
                kw["border"] = rng.randrange(20, 80)
            elif trouble == "skew":
                kw["skew"] = round(rng.choice([-1, 1]) * rng.uniform(0.3, 3.0), 1)
            kind = {-1: "erode_", 0: "", 1: "spread_"}[kw["ink"]] + trouble
        name = f"small_{n:03d}_m{module:.2f}_{kind}_r{kw['rotation']}"
        barcode_page(out, name, rng, 200, module, **kw)
        print(name, flush=True)


def deskew_page(out, name, dpi, angle, kind, rng):
    """A4 without text lines: a divider sheet of barcodes, or a checkerboard."""
    width, height = int(8.27 * dpi), int(11.69 * dpi)
    args = ["convert", "-size", f"{width}x{height}", "xc:white", "-fill", "black"]
    with tempfile.TemporaryDirectory() as tmp:
        if kind in ("checker", "fine"):
            cell = dpi // 4 if kind == "checker" else dpi // 12
            for cy in range(dpi, height - dpi, cell):
                for cx in range(dpi, width - dpi, cell):
                    if ((cx - dpi) // cell + (cy - dpi) // cell) % 2 == 0:
                        args += ["-draw", f"rectangle {cx},{cy} {cx + cell - 1},{cy + cell - 1}"]
        else:
            spots = [(0.8, 1.0), (4.6, 1.0), (0.8, 5.5), (2.5, 9.5)][: rng.choice([2, 3, 4])]
            for i, (sx, sy) in enumerate(spots):
                symbology, data, _, ratio = symbol_choice(rng)
                pbm = os.path.join(tmp, f"s{i}.pbm")
                draw_symbol(pbm, modules_of(symbology, data), dpi / 100, int(rng.uniform(0.3, 1.0) * dpi),
                            rng.random(), ratio)
                # Guide sheets carry symbols turned a quarter turn as well.
                turn = ["(", pbm, "-rotate", "90", ")"] if kind == "turned" and i % 2 == 0 else [pbm]
                args += turn + ["-geometry", f"+{int(sx * dpi)}+{int(sy * dpi)}", "-composite"]
        if angle:
            args += ["-background", "white", "-rotate", f"{-angle}", "-gravity", "center", "-extent",
                     f"{width}x{height}", "+repage"]
        base = os.path.join(out, f"{name}_{angle:+.2f}deg")
        common = ["-colorspace", "gray", "-threshold", "50%", "-type", "bilevel", "-units", "PixelsPerInch",
                  "-density", str(dpi)]
        run(args + common + ["-compress", "Group4", "TIFF:" + base + ".tif"])
        run(["convert", base + ".tif", "-strip", "-define", "png:include-chunk=pHYs", "PNG:" + base + ".png"])
    print(base, flush=True)


def deskew_set(out):
    os.makedirs(out, exist_ok=True)
    rng = random.Random(106)
    n = 0
    for dpi in (200, 300):
        for angle in (-5.0, -3.0, -1.5, -0.5, 0.0, 0.5, 2.0, 4.0, 5.0):
            deskew_page(out, f"divider_{n:02d}_{dpi}", dpi, angle, "barcodes", rng)
            n += 1
        for angle in (-5.0, -0.5, 0.0, 1.0, 3.0):
            deskew_page(out, f"turned_{n:02d}_{dpi}", dpi, angle, "turned", rng)
            n += 1
        for kind in ("checker", "fine"):
            for angle in (0.0, -2.0, 3.0):
                deskew_page(out, f"{kind}_{n:02d}_{dpi}", dpi, angle, kind, rng)
                n += 1


def committed_fixtures():
    """The few small pages the tests read: each shows one of the faults mended."""
    out = os.path.join(HERE, "hard")
    os.makedirs(out, exist_ok=True)
    rng = random.Random(18)
    case = ("CODE128", "2026121200000137", "2026121200000137", None)
    # A 4-module space of a wide-module symbol is as wide as the quiet zone (300 dpi: 15 px).
    barcode_page(out, "wide_module_300_r0", rng, 300, 3.75, symbols=[case])
    barcode_page(out, "wide_module_300_r90", rng, 300, 3.63, rotation=90, symbols=[case])
    barcode_page(out, "wide_module_200_r180", rng, 200, 2.8, rotation=180, symbols=[case])
    # Set C start spaces measured with the set A/B unit: 2 modules read as 3.
    barcode_page(out, "set_c_300_r0", rng, 300, 2.75, symbols=[case])
    barcode_page(out, "set_c_200_r270", rng, 200, 2.7, rotation=270, symbols=[case])
    # Fractional widths, ink spread and erosion, sets A, B and switches.
    barcode_page(out, "spread_300_r0", rng, 300, 2.4, ink=1,
                 symbols=[("CODE128", "\\tAB12CD", "HTAB12CD", None), ("CODE39", "CASE123", "CASE123", 2.5)])
    barcode_page(out, "erode_200_r0", rng, 200, 2.2, ink=-1,
                 symbols=[("CODE128", "10000001010101A", "10000001010101A", None)])
    barcode_page(out, "skew_300_r180", rng, 300, 1.9, skew=4.0, rotation=180,
                 symbols=[("CODE128B", "ZZZZZ00101ABCDE", "ZZZZZ00101ABCDE", None)])


def narrow_module_fixtures():
    """Clean symbols at narrow modules, and a noisy one split by a wide space, that the
    single-width rules missed. Each page has its own seed, kept where the old rules failed."""
    out = os.path.join(HERE, "hard")
    pages = [
        # Code 39 at 2.1 and 2.0 pixels a module, wide 2.25 modules: a narrow bar a pixel
        # wider than the others beside two equal wide bars, a wide space a pixel short.
        ("code39_narrow_300_r90", 1, 300, 2.13, dict(rotation=90), ("CODE39", "CASE879385702", "CASE879385702", 2.25)),
        ("code39_narrow_300_r180", 1, 300, 1.99, dict(rotation=180), ("CODE39", "F-711099829", "F-711099829", 2.25)),
        # Code 128 at 1.55 and 1.6 pixels a module: symbols halfway between two patterns.
        ("code128_narrow_200_r180", 2, 200, 1.55, dict(rotation=180),
         ("CODE128B", "ZZZZZ27517ABCDE", "ZZZZZ27517ABCDE", None)),
        ("code128_narrow_200_r0", 2, 200, 1.6, dict(), ("CODE128", "\\t7F39898", "HT7F39898", None)),
        # Noise dots in the bars of a symbol whose 4-module space equals the quiet zone.
        ("noise_split_300_r90", 1, 300, 3.79, dict(rotation=90, noise=0.3),
         ("CODE128", "31952286166124A", "31952286166124A", None)),
    ]
    for name, seed, dpi, module, kw, symbol in pages:
        barcode_page(out, name, random.Random(seed), dpi, module, symbols=[symbol], **kw)


def committed_small_fixtures():
    """The small-module set the read-rate test holds to its minimum of reads."""
    out = os.path.join(HERE, "small")
    for name in os.listdir(out) if os.path.isdir(out) else []:
        os.remove(os.path.join(out, name))
    small_module_set(out, 48, 28)


def committed_deskew_fixtures():
    """Pages without text lines that the measure of slant used to turn the wrong way."""
    out = os.path.join(HERE, "deskew")
    os.makedirs(out, exist_ok=True)
    rng = random.Random(106)
    deskew_page(out, "divider_200", 200, -5.0, "barcodes", rng)
    deskew_page(out, "turned_200", 200, -0.5, "turned", rng)
    deskew_page(out, "checker_200", 200, 3.0, "checker", rng)
    for name in os.listdir(out):
        if name.endswith(".tif"):
            os.remove(os.path.join(out, name))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    what = sys.argv[1]
    if what == "barcodes":
        barcode_set(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 200,
                    int(sys.argv[4]) if len(sys.argv) > 4 else 18)
    elif what == "small":
        small_module_set(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 200,
                         int(sys.argv[4]) if len(sys.argv) > 4 else 28)
    elif what == "deskew":
        deskew_set(sys.argv[2])
    elif what == "fixtures":
        committed_fixtures()
        narrow_module_fixtures()
        barcode_set(os.path.join(HERE, "mixed"), 40, 18)
        committed_small_fixtures()
        committed_deskew_fixtures()
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
