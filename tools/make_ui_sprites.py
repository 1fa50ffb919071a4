#!/usr/bin/env python3
"""Writes the interface pictures of assets/ui: the record discs of the song bars (ui/cd_easy,
ui/cd_normal, ui/cd_hard) and the difficulty tags of the results screen (ui/style_easy ...), one
per song style, in the neon colours: cyan for easy, yellow for normal, magenta for hard.

Run from the repository root: tools/make_ui_sprites.py
"""
import math
import pathlib
import struct
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
STYLES = {"easy": (0x01, 0xFF, 0xFF), "normal": (0xFE, 0xFF, 0x00), "hard": (0xFF, 0x01, 0xFE)}


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a), each 0..1, sampled at the pixel's centre."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            for c in pixel(x + 0.5, y + 0.5):
                rows.append(max(0, min(255, round(c * 255))))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    path.write_bytes(png)


def smooth(edge0, edge1, x):
    t = max(0.0, min(1.0, (x - edge0) / (edge1 - edge0)))
    return t * t * (3 - 2 * t)


def disc(colour):
    """A vinyl record seen from above: fine grooves, a sheen, a glowing ring round the label."""
    size = 256
    tint = [c / 255 for c in colour]

    def pixel(x, y):
        dx, dy = (x - size / 2) / (size / 2), (y - size / 2) / (size / 2)
        r = math.hypot(dx, dy)
        a = math.atan2(dy, dx)
        groove = 0.5 + 0.5 * math.sin(r * 180.0)
        sheen = 0.5 + 0.5 * math.cos(2 * a - 0.8)
        base = 0.05 + 0.05 * groove + 0.16 * sheen ** 6
        rgb = [base * 0.9, base * 0.8, base * 1.3]
        ring = math.exp(-((r - 0.47) / 0.035) ** 2) + 0.5 * math.exp(-((r - 0.93) / 0.03) ** 2)
        rgb = [min(1.0, c + ring * t) for c, t in zip(rgb, tint)]
        alpha = 1.0 - smooth(0.985, 1.0, r)
        return rgb + [alpha]

    return size, size, pixel


def tag(colour, level):
    """Three rising bars, `level` of them lit in the style's colour, on a dark ground."""
    width, height = 200, 56
    tint = [c / 255 for c in colour]
    bar_w, gap = 18, 10
    heights = (18, 30, 42)
    left = (width - (3 * bar_w + 2 * gap)) / 2

    def pixel(x, y):
        rgb = [0.07, 0.03, 0.17]
        for i, h in enumerate(heights):
            x0 = left + i * (bar_w + gap)
            bottom = height / 2 + 21
            inside = smooth(-1, 0, -(abs(x - (x0 + bar_w / 2)) - bar_w / 2)) * \
                smooth(-1, 0, -(abs(y - (bottom - h / 2)) - h / 2))
            lit = tint if i < level else (0.35, 0.3, 0.5)
            rgb = [c * (1 - inside) + l * inside for c, l in zip(rgb, lit)]
        return rgb + [0.95]

    return width, height, pixel


def main():
    out = ROOT / "assets" / "ui"
    out.mkdir(exist_ok=True)
    for level, (style, colour) in enumerate(STYLES.items(), start=1):
        write_png(out / f"cd_{style}.png", *disc(colour))
        write_png(out / f"style_{style}.png", *tag(colour, level))


if __name__ == "__main__":
    main()
