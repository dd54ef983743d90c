#!/usr/bin/python3
"""Makes the application icon from the panel photograph: the cutoff knob on its
brushed plate, pointer drawn as the editor draws it, at the sizes the desktop
asks for.

    /usr/bin/python3 tools/make_icon.py

Writes packaging/icons/velour-{48,128,256}.png.
"""

import math
import os

from PIL import Image, ImageDraw

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BASE = os.path.join(ROOT, "plugin", "assets", "base.jpg")
OUT = os.path.join(ROOT, "packaging", "icons")

UNIT = 2                    # photograph pixels per panel design unit
KNOB = (87, 150, 70, 70)    # the cutoff knob, in design units
MARGIN = 16                 # plate around the knob, design units
POINTER = 0.62              # where the pointer stands, 0..1 over the knob's travel
S = 4                       # supersampling of the drawing


def icon(size):
    x, y, w, h = KNOB
    cx, cy = (x + w / 2) * UNIT, (y + h / 2) * UNIT
    half = (w / 2 + MARGIN) * UNIT
    crop = Image.open(BASE).convert("RGBA").crop((round(cx - half), round(cy - half),
                                                  round(cx + half), round(cy + half)))
    big = crop.resize((size * S, size * S), Image.LANCZOS)
    scale = size * S / (2 * half)
    d = ImageDraw.Draw(big)

    # The pointer: a white line from 0.30 to 0.82 of the radius, -135..+135 degrees.
    r = w / 2 * UNIT * scale
    kx, ky = size * S / 2, size * S / 2
    th = POINTER * 4.712389 - 2.3561945
    x0, y0 = kx + 0.30 * r * math.sin(th), ky - 0.30 * r * math.cos(th)
    x1, y1 = kx + 0.82 * r * math.sin(th), ky - 0.82 * r * math.cos(th)
    t = max(0.09 * r, 2.0 * S)
    d.line([(x0, y0), (x1, y1)], fill=(255, 255, 255, 255), width=int(round(t)))
    for px, py in ((x0, y0), (x1, y1)):
        d.ellipse([px - t / 2, py - t / 2, px + t / 2, py + t / 2], fill=(255, 255, 255, 255))

    # A rounded plate, as desktop icons are.
    mask = Image.new("L", big.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, big.size[0] - 1, big.size[1] - 1],
                                           radius=big.size[0] * 0.18, fill=255)
    big.putalpha(mask)
    return big.resize((size, size), Image.LANCZOS)


def main():
    os.makedirs(OUT, exist_ok=True)
    for size in (48, 128, 256):
        path = os.path.join(OUT, "velour-%d.png" % size)
        icon(size).save(path, optimize=True)
        print("wrote", path)


if __name__ == "__main__":
    main()
