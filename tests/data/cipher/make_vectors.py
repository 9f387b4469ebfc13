#!/usr/bin/env python3
"""Known-answer vectors for the text cipher, written from the cipher's rules alone.

Run once: python3 make_vectors.py > vectors.txt
Each vector line holds tab-separated fields, texts as hexadecimal bytes:
  bytes  <key hex> <seed> <input hex> <cipher text> <deciphered hex>
  text   <key hex> <seed> <utf-8 text hex> <base64 hex> <cipher text>
Lines starting with "#" are comments (the readable text of the next vector).
"""
import base64

DEFAULT_KEY = b"kelcryp"  # used when the key is empty


def mime_base64(data: bytes) -> bytes:
    """Base64 with CR LF after every 76 characters, the last full line included."""
    flat = base64.b64encode(data)
    out = b""
    for i in range(0, len(flat), 76):
        line = flat[i:i + 76]
        out += line
        if len(line) == 76:
            out += b"\r\n"
    return out


def encipher(data: bytes, key: bytes, seed: int) -> str:
    key = key or DEFAULT_KEY
    s = seed
    out = "%02X" % s
    for i, c in enumerate(data):
        s = ((s + c) % 255) ^ key[i % len(key)]
        out += "%02X" % s
    return out


def decipher(text: str, key: bytes) -> bytes:
    key = key or DEFAULT_KEY
    prev = int(text[0:2], 16)
    out = bytearray()
    for i, p in enumerate(range(2, len(text) - 1, 2)):
        v = int(text[p:p + 2], 16)
        d = v ^ key[i % len(key)]
        plain = d - prev if prev < d else d + 255 - prev
        out.append(plain % 256)
        prev = v
    return bytes(out)


def hx(b: bytes) -> str:
    return b.hex().upper() if b else "-"


BYTE_VECTORS = [
    (b"kelq", 0x00, bytes([0x41])),
    (b"kelq", 0x5A, b"ABCDEFGHIJ"),
    (b"kelq", 0xFF, bytes([0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF, 0x00])),
    (b"kelq", 0xFE, bytes(range(250, 256)) + bytes(range(0, 6))),
    (b"", 0x10, b"default key"),
    (b"k", 0x80, b"one-byte key"),
    (b"abcd", 0x33, b"\x01\x01\x01\x01\x01\x01\x01\x01\x01"),
]

TEXT_VECTORS = [
    (b"kelq", 0x5A, "hello"),
    (b"kelq", 0xFF, "測試資料 123"),
    (b"kelq", 0x00, "ftp.example.com;21;scanner;p@ss w0rd"),
    (b"kelq", 0x7B, "a" * 57),
    (b"kelq", 0x7C, "b" * 58),
    (b"kelq", 0x01, "20261212;150000"),
    (b"", 0xC8, "案件編號:ABCD1234"),
    (b"secretkey", 0x42, "line one\r\nline two\r\n" * 6),
]


def main():
    print("# Known-answer vectors of the text cipher; made by make_vectors.py, do not edit.")
    for key, seed, data in BYTE_VECTORS:
        cipher = encipher(data, key, seed)
        print("# bytes %r key %r" % (data, key))
        print("\t".join(["bytes", hx(key), str(seed), hx(data), cipher, hx(decipher(cipher, key))]))
    for key, seed, text in TEXT_VECTORS:
        raw = text.encode("utf-8")
        b64 = mime_base64(raw)
        cipher = encipher(b64, key, seed)
        assert decipher(cipher, key) == b64
        print("# text %r key %r" % (text, key))
        print("\t".join(["text", hx(key), str(seed), hx(raw), hx(b64), cipher]))


if __name__ == "__main__":
    main()
