#!/usr/bin/python3
"""Renders what the editor shows over the panel artwork, for review.

Draws the knob pointers, LCD readout text and a few lit lamps the way the
editor's look-and-feel does, at 100 % (920 x 421) and 80 % (736 x 337).

    /usr/bin/python3 tools/render_panel_preview.py [out_dir]

Writes preview_100.png and preview_80.png into out_dir (default /tmp) and
the 80 % view to tools/panel_preview.png.
"""

import math
import os
import sys

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, "plugin", "assets")

K = 4  # overlay pixels per design unit (downsampled afterwards)

KNOBS = [((87, 150, 70, 70), 0.327), ((255, 150, 70, 70), 0.116),
         ((535, 150, 70, 70), 1.0), ((698, 150, 70, 70), 0.643),
         ((665, 19, 36, 36), 0.8)]
READOUTS = [((70, 287, 112, 28), "500.0 Hz"), ((235, 287, 112, 28), "3.2"),
            ((516, 287, 112, 28), "100"), ((678, 287, 112, 28), "-35.0 dB")]
LIT_SWITCH_LAMPS = [(485, 374, 16, 16), (819, 374, 16, 16)]
METER_X = [719, 742, 766, 790, 813, 837, 861]
METER_LIT = 4
INK = (0x24, 0x1D, 0x12, 255)


def overlay():
    ov = Image.new("RGBA", (920 * K, 421 * K), (0, 0, 0, 0))
    d = ImageDraw.Draw(ov)

    # pointers: white line from 0.30 r to 0.82 r, -135..+135 degrees
    for (x, y, w, h), p in KNOBS:
        r = min(w, h) * 0.5
        cx, cy = x + w * 0.5, y + h * 0.5
        th = min(max(p, 0.0), 1.0) * 4.712389 - 2.3561945
        x0, y0 = cx + 0.30 * r * math.sin(th), cy - 0.30 * r * math.cos(th)
        x1, y1 = cx + 0.82 * r * math.sin(th), cy - 0.82 * r * math.cos(th)
        t = max(0.09 * r, 2.0)
        d.line([(x0 * K, y0 * K), (x1 * K, y1 * K)], fill=(255, 255, 255, 255),
               width=int(round(t * K)))
        for px, py in ((x0, y0), (x1, y1)):
            d.ellipse([(px - t / 2) * K, (py - t / 2) * K, (px + t / 2) * K, (py + t / 2) * K],
                      fill=(255, 255, 255, 255))

    # readouts: 14-unit pixel font, centred in the label minus a 2-unit border
    from fontTools.ttLib import TTFont
    fpath = os.path.join(ASSETS, "Graph35pix.ttf")
    tt = TTFont(fpath)
    asc, desc = tt["hhea"].ascent, -tt["hhea"].descent
    upm = tt["head"].unitsPerEm
    height = 14.0
    em = height * upm / (asc + desc)
    font = ImageFont.truetype(fpath, int(round(em * K)))
    for (x, y, w, h), text in READOUTS:
        ax, ay, aw, ah = x + 2, y + 2, w - 4, h - 4
        base = ay + (ah - height) / 2 + height * asc / (asc + desc)
        tw = font.getlength(text) / K
        d.text(((ax + (aw - tw) / 2) * K, base * K), text, font=font, fill=INK, anchor="ls")

    # lamps
    def put(img, b):
        x, y, w, h = b
        ov.alpha_composite(img.resize((w * K, h * K), Image.LANCZOS), (x * K, y * K))

    led = Image.open(os.path.join(ASSETS, "ledon.png")).convert("RGBA")
    for b in LIT_SWITCH_LAMPS:
        put(led, b)
    names = ["vuledgreen.png"] * 3 + ["vuledyellow.png"] * 2 + ["vuledred.png"] * 2
    for i in range(METER_LIT):
        img = Image.open(os.path.join(ASSETS, names[i])).convert("RGBA")
        put(img, (METER_X[i], 29, 15, 15))
    return ov


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "/tmp"
    base = Image.open(os.path.join(ASSETS, "base.jpg")).convert("RGBA")
    big = base.resize((920 * K, 421 * K), Image.LANCZOS)
    big.alpha_composite(overlay())
    big = big.convert("RGB")
    for pct in (100, 80):
        img = big.resize((round(920 * pct / 100), round(421 * pct / 100)), Image.LANCZOS)
        path = os.path.join(out, "preview_%d.png" % pct)
        img.save(path)
        print("wrote", path)
        if pct == 80:
            img.save(os.path.join(ROOT, "tools", "panel_preview.png"), optimize=True)
    big.resize((1840, 842), Image.LANCZOS).save(os.path.join(out, "preview_200.png"))


if __name__ == "__main__":
    main()
