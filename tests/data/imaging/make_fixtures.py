#!/usr/bin/env python3
"""Makes the small image fixtures of the imaging tests.

Run from anywhere: python3 tests/data/imaging/make_fixtures.py
Well-formed files come from ImageMagick (convert); the hostile ones are written
byte by byte here, each broken in one way that a reader must refuse cleanly.
"""
import os
import struct
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
GOOD = os.path.join(HERE, "good")
HOSTILE = os.path.join(HERE, "hostile")


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def convert(*args):
    # No time stamps in the files, so that running the script again changes nothing.
    subprocess.run(["convert", *args[:-1], "-define", "png:exclude-chunks=date,time", "+set", "date:create",
                    "+set", "date:modify", args[-1]], check=True)


# ---- well-formed files made by another program -------------------------------

def good_files():
    os.makedirs(GOOD, exist_ok=True)
    g = lambda name: os.path.join(GOOD, name)
    # Grey JPEG with its density in dots per centimetre (118 -> 300 dpi).
    convert("-size", "40x30", "gradient:black-white", "-colorspace", "Gray", "-units", "PixelsPerCentimeter",
            "-density", "118.11", "-quality", "90", g("grey_cm.jpg"))
    # CMYK JPEG, as print shops send them.
    convert("-size", "8x8", "xc:#FF0000", "-colorspace", "CMYK", "-quality", "95", g("cmyk.jpg"))
    # Colour PNG at 300 dpi, and one with a transparent left half over nothing.
    convert("-size", "20x10", "xc:#1020F0", "-units", "PixelsPerInch", "-density", "300", "PNG24:" + g("colour.png"))
    convert("-size", "10x10", "xc:none", "-fill", "#0000FF", "-draw", "rectangle 5,0 9,9", "PNG32:" + g("rgba.png"))
    # Two-page LZW TIFF with centimetre resolution written by ImageMagick's libtiff use.
    convert("-size", "30x20", "xc:white", "-fill", "black", "-draw", "rectangle 2,2 10,10", "-size", "30x20",
            "gradient:", "-units", "PixelsPerCentimeter", "-density", "78.74", "-compress", "LZW", g("two_pages.tif"))
    # Pages that libtiff's colour reader must take: JPEG, tiles, separate planes.
    swatch = ["-depth", "8", "-size", "32x16", "xc:#C03020", "-fill", "#2040E0", "-draw", "rectangle 16,0 31,15"]
    convert(*swatch, "-compress", "JPEG", "-quality", "95", g("jpeg.tif"))
    convert(*swatch, "-define", "tiff:tile-geometry=16x16", "-compress", "None", g("tiled.tif"))
    convert(*swatch, "-interlace", "plane", "-compress", "None", g("planar.tif"))
    # Two-colour palette PNG with 2-bit indexes.
    convert("-size", "6x2", "xc:#FF0000", "-fill", "#00FF00", "-draw", "point 1,0", "-define", "png:bit-depth=2",
            "-define", "png:color-type=3", g("palette2bit.png"))


def bmp_file(dib, palette_bytes=0):
    header = struct.pack("<2sIHHI", b"BM", 14 + len(dib), 0, 0, 14 + 40 + palette_bytes)
    return header + dib


def info_header(width, height, bits, compression=0, colours=0, ppm=11811):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, 0, ppm, ppm, colours, 0)


def python_bmps():
    # 1-bit, palette white-then-black (bit 0 is white), 10x2, bottom-up.
    pal = bytes([255, 255, 255, 0, 0, 0, 0, 0])
    rows = bytes([0b10000000, 0b01000000, 0, 0]) + bytes([0b00000001, 0b11000000, 0, 0])  # bottom row first
    write(GOOD, "inverted_1bit.bmp", bmp_file(info_header(10, 2, 1, colours=2) + pal + rows, len(pal)))
    # 4-bit RLE: 6x2 of palette colours.
    pal16 = b"".join(bytes([i * 16, 255 - i * 16, i, 0]) for i in range(16))
    rle = bytes([6, 0x12, 0, 0, 3, 0x45, 0, 3, 0x67, 0x80, 0, 0, 0, 1])
    write(GOOD, "rle4.bmp", bmp_file(info_header(6, 2, 4, compression=2, colours=16) + pal16 + rle, len(pal16)))
    # 16-bit 5-6-5 bit fields, top-down: red, green, blue, white.
    masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    px = struct.pack("<HHHH", 0xF800, 0x07E0, 0x001F, 0xFFFF)
    hdr = info_header(4, -1, 16, compression=3)
    dib = hdr + masks + px
    write(GOOD, "bitfields565.bmp", struct.pack("<2sIHHI", b"BM", 14 + len(dib), 0, 0, 14 + 40 + 12) + dib)


# ---- hostile files -----------------------------------------------------------

def tiff(entries, data=b"", extra_ifd=None):
    """Little-endian TIFF: header, data block, one IFD of (tag, type, count, value) entries."""
    ifd_offset = 8 + len(data)
    if ifd_offset % 2:
        data += b"\0"
        ifd_offset += 1
    out = struct.pack("<2sHI", b"II", 42, ifd_offset) + data
    out += struct.pack("<H", len(entries))
    for tag, typ, count, value in sorted(entries):
        if typ == 3 and count == 1:
            out += struct.pack("<HHIHH", tag, typ, count, value, 0)
        else:
            out += struct.pack("<HHII", tag, typ, count, value)
    out += struct.pack("<I", extra_ifd if extra_ifd is not None else 0)
    return out


def grey_entries(width, height, strip_offset=8, strip_bytes=None, **override):
    e = {256: (4, 1, width), 257: (4, 1, height), 258: (3, 1, 8), 259: (3, 1, 1), 262: (3, 1, 1),
         273: (4, 1, strip_offset), 277: (3, 1, 1), 278: (4, 1, height),
         279: (4, 1, strip_bytes if strip_bytes is not None else width * height)}
    for tag, value in override.items():
        t = int(tag[1:])
        if value is None:
            e.pop(t, None)
        else:
            e[t] = value
    return [(tag, typ, count, value) for tag, (typ, count, value) in e.items()]


def hostile_tiffs():
    pixels = bytes(range(16))
    write(HOSTILE, "huge.tif", tiff(grey_entries(4, 4, t256=(4, 1, 1000000), t257=(4, 1, 1000000)), pixels))
    write(HOSTILE, "zero_rows_per_strip.tif", tiff(grey_entries(4, 4, t278=(4, 1, 0)), pixels))
    write(HOSTILE, "strip_beyond_end.tif", tiff(grey_entries(64, 64, strip_offset=1 << 30), pixels))
    write(HOSTILE, "no_bits_per_sample.tif", tiff(grey_entries(4, 4, t258=None), pixels))
    write(HOSTILE, "deflate_code_8.tif", tiff(grey_entries(4, 4, t259=(3, 1, 8), strip_bytes=len(zlib.compress(pixels))),
                                              zlib.compress(pixels)))
    # The directory names itself as the next one.
    body = tiff(grey_entries(4, 4), pixels)
    ifd_offset = struct.unpack_from("<I", body, 4)[0]
    write(HOSTILE, "ifd_loop.tif", tiff(grey_entries(4, 4), pixels, extra_ifd=ifd_offset))
    write(HOSTILE, "header_only.tif", b"II*\0\x08\0\0\0")


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def hostile_pngs():
    sig = b"\x89PNG\r\n\x1a\n"
    ihdr = lambda w, h: png_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 0, 0, 0, 0))
    rows = zlib.compress(b"".join(b"\0" + bytes(4) for _ in range(4)))
    good = sig + ihdr(4, 4) + png_chunk(b"IDAT", rows) + png_chunk(b"IEND", b"")
    write(HOSTILE, "huge.png", sig + ihdr(100000, 100000) + png_chunk(b"IDAT", rows) + png_chunk(b"IEND", b""))
    broken = bytearray(good)
    broken[sig.__len__() + 8 + 13] ^= 0xFF  # a byte of the IHDR checksum
    write(HOSTILE, "bad_crc.png", bytes(broken))
    write(HOSTILE, "truncated.png", good[: len(good) - 30])


def hostile_jpegs():
    sof = struct.pack(">BBHBHHB", 0xFF, 0xC0, 11, 8, 65535, 65535, 1) + bytes([1, 0x11, 0])
    write(HOSTILE, "huge.jpg", b"\xff\xd8" + sof + b"\xff\xd9")
    write(HOSTILE, "garbage_after_soi.jpg", b"\xff\xd8\xff\x00" + bytes(range(256)) * 4)


def hostile_bmps():
    write(HOSTILE, "huge.bmp", bmp_file(info_header(100000, 100000, 24)))
    write(HOSTILE, "palette_overflow.bmp", bmp_file(info_header(4, 4, 8, colours=100000) + bytes(64)))
    write(HOSTILE, "pixels_missing.bmp", bmp_file(info_header(100, 100, 24)))
    write(HOSTILE, "negative_width.bmp", bmp_file(info_header(-4, 4, 24) + bytes(64)))
    write(HOSTILE, "odd_header_size.bmp", bmp_file(struct.pack("<I", 77) + bytes(100)))


if __name__ == "__main__":
    good_files()
    python_bmps()
    hostile_tiffs()
    hostile_pngs()
    hostile_jpegs()
    hostile_bmps()
