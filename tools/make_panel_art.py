#!/usr/bin/python3
"""Builds Velour's front-panel artwork and bundled fonts.

Writes into plugin/assets/:
    base.jpg          front panel, 1840 x 842 (twice the 920 x 421 design space)
    ledon.png         lit switch lamp, 29 x 29 RGBA
    vuledgreen.png    lit meter lamps, 29 x 29 RGBA
    vuledyellow.png
    vuledred.png
    Graph35pix.ttf    LCD pixel face (Latin subset of DotGothic16) + licence
and into vtk/ui/fonts/ the two condensed UI faces (Roboto Condensed) + licence.

Everything is procedural and seeded, so a rerun gives identical files.

    /usr/bin/python3 tools/make_panel_art.py

Debian packages needed: python3-numpy python3-pil python3-fonttools
fonts-roboto-unhinted fonts-dotgothic16.
"""

import math
import os
import shutil
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont, ImageFilter

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, "plugin", "assets")
UI_FONTS = os.path.join(ROOT, "vtk", "ui", "fonts")

ROBOTO_DIR = "/usr/share/fonts/truetype/roboto/unhinted"
ROBOTO_COPYRIGHT = "/usr/share/doc/fonts-roboto-unhinted/copyright"
APACHE_TEXT = "/usr/share/common-licenses/Apache-2.0"
DOTGOTHIC = "/usr/share/fonts/truetype/dotgothic16/DotGothic16-Regular.ttf"
DOTGOTHIC_COPYRIGHT = "/usr/share/doc/fonts-dotgothic16/copyright"

FONT_BOLD = os.path.join(ROBOTO_DIR, "RobotoCondensed-Bold.ttf")
FONT_MEDIUM = os.path.join(ROBOTO_DIR, "RobotoCondensed-Medium.ttf")
FONT_REGULAR = os.path.join(ROBOTO_DIR, "RobotoCondensed-Regular.ttf")

S = 2                      # output pixels per design unit
DW, DH = 920, 421          # design space
W, H = DW * S, DH * S

# ---------------------------------------------------------------------------
# Layout, in design units (x, y, w, h of the editor's controls)
# ---------------------------------------------------------------------------
BIG_KNOBS = [
    # label, bounds, end legends
    ("CUTOFF", (87, 150, 70, 70), ("20", "20k")),
    ("RESONANCE", (255, 150, 70, 70), ("1", "20")),
    ("ATTACK", (535, 150, 70, 70), ("OFF", "100")),
    ("THRESHOLD", (698, 150, 70, 70), ("-80", "-10")),
]
OUTPUT_KNOB = (665, 19, 36, 36)
READOUTS = [(70, 287, 112, 28), (235, 287, 112, 28),
            (516, 287, 112, 28), (678, 287, 112, 28)]
TOGGLES = [("BYPASS", (429, 360, 43, 43)),
           ("MONO SUM", (614, 360, 43, 43)),
           ("12 BIT", (761, 360, 43, 43))]
SWITCH_LAMPS = [(403, 374, 16, 16), (485, 374, 16, 16),
                (668, 374, 16, 16), (819, 374, 16, 16)]
METER_X = [719, 742, 766, 790, 813, 837, 861]
METER_Y = 29
METER_SIZE = 15
METER_LEGENDS = ["-48", "-36", "-24", "-12", "-7.5", "-3", "0"]
SCREWS = [(15, 15), (905, 15), (15, 406), (905, 406)]

# colours (0..1 sRGB)
LEGEND_INK = np.array([0.93, 0.925, 0.89], np.float32)
PANEL_RGB = np.array([0.335, 0.345, 0.415], np.float32)

# light comes from the upper left, slightly in front of the panel
LIGHT = np.array([-0.42, -0.60, 0.68], np.float32)
LIGHT /= np.linalg.norm(LIGHT)
LIGHT_AZ = math.atan2(LIGHT[1], LIGHT[0])


def centre(b):
    x, y, w, h = b
    return x + w / 2.0, y + h / 2.0


# ---------------------------------------------------------------------------
# small numeric helpers
# ---------------------------------------------------------------------------
def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def box_blur_axis(a, radius, axis):
    """Box blur of half-width radius along one axis (edge clamped)."""
    if radius < 1:
        return a
    pad = [(0, 0)] * a.ndim
    pad[axis] = (radius + 1, radius)
    p = np.pad(a, pad, mode="edge")
    c = np.cumsum(p, axis=axis, dtype=np.float64)
    n = a.shape[axis]
    hi = np.take(c, np.arange(2 * radius + 1, 2 * radius + 1 + n), axis=axis)
    lo = np.take(c, np.arange(0, n), axis=axis)
    return ((hi - lo) / (2 * radius + 1)).astype(np.float32)


def blur(a, radius):
    for _ in range(3):           # three box passes ~ gaussian
        a = box_blur_axis(a, radius, 0)
        a = box_blur_axis(a, radius, 1)
    return a


def downsample(a, f):
    if f == 1:
        return a
    h, w = a.shape[0] // f, a.shape[1] // f
    return a.reshape(h, f, w, f, *a.shape[2:]).mean(axis=(1, 3))


def wrap_angle(a):
    return (a + np.pi) % (2 * np.pi) - np.pi


# ---------------------------------------------------------------------------
# relief renderer: height map + materials -> shaded RGBA tile
# ---------------------------------------------------------------------------
def env_light(rx, ry, rz):
    """A studio: a large soft box upper left, a fill card right, a bright
    ceiling straight above the camera and a dark floor."""
    box = np.exp(-(((rx + 0.48) ** 2) / 0.10 + ((ry + 0.55) ** 2) / 0.16))
    fill = 0.35 * np.exp(-(((rx - 0.55) ** 2) + ((ry + 0.25) ** 2)) / 0.12)
    ceiling = 0.30 * np.exp(-((rx + 0.10) ** 2 + (ry + 0.12) ** 2) / 0.20)
    sky = 0.22 * np.clip(-ry, 0, 1) - 0.10 * np.clip(ry, 0, 1)
    return 0.06 + 1.05 * box + fill + ceiling + sky


def shade(d, step):
    h = d["h"]
    gy, gx = np.gradient(h, step)
    nx, ny = -gx, -gy
    inv = 1.0 / np.sqrt(nx * nx + ny * ny + 1.0)
    nx, ny, nz = nx * inv, ny * inv, inv
    ndl = np.clip(nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2], 0, 1)
    hv = LIGHT + np.array([0, 0, 1], np.float32)
    hv /= np.linalg.norm(hv)
    ndh = np.clip(nx * hv[0] + ny * hv[1] + nz * hv[2], 0, 1)
    rx, ry, rz = 2 * nz * nx, 2 * nz * ny, 2 * nz * nz - 1
    env = env_light(rx, ry, rz)

    alb = d["albedo"]
    amb = d.get("ambient", 0.35)
    col = alb * (amb + (1 - amb) * ndl)[..., None]
    ks = d.get("ks", 0.0)
    shin = d.get("shin", 30.0)
    col = col + (ks * ndh ** shin)[..., None]
    kenv = d.get("env", 0.0)
    if np.any(np.asarray(kenv) > 0):
        tint = d.get("env_tint", np.ones(3, np.float32))
        col = col + (kenv * env)[..., None] * tint
    if "extra" in d:
        col = col + d["extra"]
    if "mul" in d:
        col = col * d["mul"][..., None]
    return col


class Tile:
    """A shaded object ready to be composited onto the panel."""

    def __init__(self, x0, y0, rgb, alpha):
        self.x0, self.y0, self.rgb, self.alpha = x0, y0, rgb, alpha


def render_relief(cx, cy, half, build, ss=4):
    """Renders build(X, Y) (design units, relative to cx, cy) into a tile."""
    x0 = int(math.floor((cx - half) * S))
    y0 = int(math.floor((cy - half) * S))
    x1 = int(math.ceil((cx + half) * S))
    y1 = int(math.ceil((cy + half) * S))
    n_x, n_y = (x1 - x0) * ss, (y1 - y0) * ss
    xs = (x0 + (np.arange(n_x, dtype=np.float32) + 0.5) / ss) / S - cx
    ys = (y0 + (np.arange(n_y, dtype=np.float32) + 0.5) / ss) / S - cy
    X, Y = np.meshgrid(xs, ys)
    d = build(X, Y)
    col = shade(d, 1.0 / (S * ss))
    a = np.clip(d["alpha"], 0, 1)
    pre = downsample(col * a[..., None], ss)
    a = downsample(a, ss)
    rgb = pre / np.maximum(a, 1e-6)[..., None]
    return Tile(x0, y0, rgb.astype(np.float32), a.astype(np.float32))


def composite(canvas, t):
    h, w = t.alpha.shape
    region = canvas[t.y0:t.y0 + h, t.x0:t.x0 + w]
    a = t.alpha[..., None]
    region[:] = region * (1 - a) + np.clip(t.rgb, 0, 1.4) * a


def disk(r, rad, aa):
    return np.clip((rad - r) / aa + 0.5, 0, 1)


# ---------------------------------------------------------------------------
# objects
# ---------------------------------------------------------------------------
def make_knob(R, grooves, seed):
    rng = np.random.default_rng(seed)
    ring_noise = rng.standard_normal(4096).astype(np.float32)
    ring_noise = np.convolve(ring_noise, np.ones(3) / 3, mode="same")
    aa = 0.35

    def build(X, Y):
        r = np.sqrt(X * X + Y * Y)
        u = r / R
        phi = np.arctan2(Y, X)
        r_skirt = R * 0.985
        r_fillet_out = R * 0.875
        r_top = R * 0.79
        h_skirt, h_top = 4.5, 12.5

        # knurled skirt: raised ridges with sharp grooves and a rounded rim
        g = 0.5 + 0.5 * np.cos(grooves * phi)
        knurl = 1.0 - g ** 4
        rim = np.sqrt(np.clip(1 - ((r - (r_skirt - 1.6)) / 1.6) ** 2, 0, 1))
        rim = np.where(r < r_skirt - 1.6, 1.0, rim)
        h_sk = h_skirt * rim - 1.4 * knurl * smoothstep(r_fillet_out, r_fillet_out + 0.6, r)

        # cap: rounded shoulder from the top face down to the skirt
        t = np.clip((r - r_top) / (r_fillet_out - r_top), 0, 1)
        shoulder = h_skirt + (h_top - h_skirt) * np.sqrt(np.clip(1 - t * t, 0, 1))
        dome = h_top + 0.6 * (1 - (r / r_top) ** 2)
        h_cap = np.where(r < r_top, dome, shoulder)
        h = np.where(r < r_fillet_out, h_cap, h_sk)

        cap_col = np.array([0.060, 0.060, 0.066], np.float32)
        skirt_col = np.array([0.15, 0.15, 0.16], np.float32)
        top = (r < r_top).astype(np.float32)
        on_cap = (r < r_fillet_out).astype(np.float32)
        albedo = cap_col * on_cap[..., None] + skirt_col * (1 - on_cap)[..., None]

        # spun finish on the top face: concentric machining marks catch the
        # light along the radius that points at the lamp (and opposite)
        idx = np.clip((r / R * 4000).astype(np.int32), 0, 4095)
        rings = 0.75 + 0.25 * ring_noise[idx]
        lobe = (np.exp(-(wrap_angle(phi - LIGHT_AZ) / 0.30) ** 2)
                + 0.8 * np.exp(-(wrap_angle(phi - LIGHT_AZ - np.pi) / 0.30) ** 2))
        radial = smoothstep(0.05, 0.55, u) * (1 - smoothstep(0.74, 0.80, u))
        sheen = 0.16 * lobe * rings * radial + 0.018 * rings * top
        extra = (sheen * top)[..., None] * np.array([0.95, 0.97, 1.0], np.float32)

        return {
            "h": h,
            "albedo": albedo,
            "alpha": disk(r, r_skirt, aa),
            "ambient": 0.45,
            "ks": 0.22 * (1 - top) + 0.10 * top,
            "shin": 28.0,
            "env": 0.10 * (1 - top) + 0.06 * top,
            "extra": extra,
        }

    return build


def make_screw(r_head, seed):
    rng = np.random.default_rng(seed)
    slot_angle = rng.uniform(0, np.pi / 2)

    def build(X, Y):
        r = np.sqrt(X * X + Y * Y)
        u = np.clip(r / r_head, 0, 1)
        h = 2.2 * np.sqrt(np.clip(1 - u ** 2.2, 0, 1)) + 0.4
        # cross recess
        ca, sa = math.cos(slot_angle), math.sin(slot_angle)
        xr, yr = X * ca + Y * sa, -X * sa + Y * ca
        arm = 0.45 * r_head
        wdt = 0.17 * r_head
        in_x = (np.abs(yr) < wdt) & (np.abs(xr) < arm)
        in_y = (np.abs(xr) < wdt) & (np.abs(yr) < arm)
        recess = np.clip(1 - np.maximum(np.abs(xr), np.abs(yr)) / arm, 0, 1)
        cross = (in_x | in_y)
        h = np.where(cross, h - 1.2 - 1.2 * recess, h)
        albedo = np.where(cross[..., None], np.float32(0.06), np.float32(0.55))
        albedo = albedo * np.ones(3, np.float32)
        return {
            "h": h,
            "albedo": albedo.astype(np.float32),
            "alpha": disk(r, r_head, 0.3),
            "ambient": 0.30,
            "ks": 0.5,
            "shin": 40.0,
            "env": 0.55 * (1 - cross),
            "env_tint": np.array([0.92, 0.94, 1.0], np.float32),
        }

    return build


def make_lamp_socket(r_lens, r_bezel, tint):
    tint = np.asarray(tint, np.float32)

    def build(X, Y):
        r = np.sqrt(X * X + Y * Y)
        # bezel: a polished torus-like ring
        mid = 0.5 * (r_lens + r_bezel)
        half = 0.5 * (r_bezel - r_lens)
        t = np.clip((r - mid) / half, -1, 1)
        h_ring = 1.6 * np.sqrt(np.clip(1 - t * t, 0, 1)) + 0.2
        # lens: a dark tinted dome
        ul = np.clip(r / r_lens, 0, 1)
        h_lens = 0.3 + 1.8 * np.sqrt(np.clip(1 - ul * ul, 0, 1))
        lens = (r < r_lens).astype(np.float32)
        h = np.where(r < r_lens, h_lens, h_ring)
        lens_col = tint * (0.065 + 0.075 * (1 - ul ** 2))[..., None]
        # faint reflector cup and die inside the lens
        die = ((np.abs(X) < 0.9) & (np.abs(Y) < 0.9)).astype(np.float32)
        cup = np.exp(-((r - 0.55 * r_lens) / (0.18 * r_lens)) ** 2)
        lens_col = lens_col * (1 + 0.5 * cup[..., None]) * (1 - 0.45 * die[..., None])
        ring_col = np.array([0.30, 0.30, 0.32], np.float32)
        albedo = lens_col * lens[..., None] + ring_col * (1 - lens)[..., None]
        return {
            "h": h,
            "albedo": albedo.astype(np.float32),
            "alpha": disk(r, r_bezel, 0.3),
            "ambient": 0.55,
            "ks": 0.9 * lens + 0.35 * (1 - lens),
            "shin": 60.0,
            "env": 0.75 * (1 - lens) + 0.12 * lens,
        }

    return build


def make_toggle():
    """Bat-handle toggle: washer, hex nut, threaded bushing and lever."""

    def build(X, Y):
        r = np.sqrt(X * X + Y * Y)
        phi = np.arctan2(Y, X)
        # flat washer with a rounded edge
        r_w = 12.5
        h = 0.9 * np.sqrt(np.clip((r_w - r) / 0.9, 0, 1))
        # hex nut, 16 across flats, chamfered top
        af = 8.0
        hexd = np.zeros_like(X)
        for k in range(6):
            a = k * np.pi / 3
            hexd = np.maximum(hexd, X * math.cos(a) + Y * math.sin(a))
        nut = hexd < af
        chamfer = np.clip((r - 7.4) / 1.9, 0, 1)
        wall = smoothstep(af, af - 0.35, hexd)
        h_nut = 0.9 + (3.4 - 1.6 * chamfer) * wall
        h = np.where(nut, np.maximum(h, h_nut), h)
        # threaded bushing
        r_b = 5.0
        thread = 0.22 * np.cos(r * 2 * np.pi / 0.75)
        h_b = 6.5 + thread * smoothstep(2.6, 3.2, r) - 1.2 * smoothstep(r_b - 0.9, r_b, r)
        bush = r < r_b
        h = np.where(bush, np.maximum(h, h_b), h)
        # lever: a tapered round bat leaning up towards the top of the panel
        L = 20.5
        tip_r = 3.9
        tip_c = L - tip_r
        t = np.clip(-Y / tip_c, 0, 1)
        rad = 2.1 + 0.9 * t + (tip_r - 3.0) * smoothstep(0.55, 1.0, t)
        beyond = np.clip(-Y - tip_c, 0, None)
        d = np.sqrt(X ** 2 + beyond ** 2)
        rad = np.where(-Y > tip_c, tip_r, rad)
        lever = (d < rad) & (Y < 2.0)
        axis_h = 8.0 + 11.0 * np.clip(-Y / L, 0, 1)
        h_lever = axis_h + np.sqrt(np.clip(rad ** 2 - d ** 2, 0, None))
        h = np.where(lever, np.maximum(h, h_lever), h)

        is_lever = lever.astype(np.float32)
        is_nut = (nut & ~bush & ~lever).astype(np.float32)
        is_bush = (bush & ~lever).astype(np.float32)
        is_washer = ((r < r_w + 0.5) & ~nut & ~lever).astype(np.float32)
        albedo = np.ones(3, np.float32) * (
            0.50 * is_lever + 0.30 * is_nut + 0.26 * is_bush + 0.42 * is_washer)[..., None]
        # the washer is turned: concentric sheen facing the key light
        lobe = (np.exp(-(wrap_angle(phi - LIGHT_AZ) / 0.45) ** 2)
                + 0.7 * np.exp(-(wrap_angle(phi - LIGHT_AZ - np.pi) / 0.45) ** 2))
        streak = np.exp(-((X / np.maximum(rad, 0.1) + 0.42) / 0.16) ** 2) * is_lever
        extra = (0.14 * lobe * is_washer + 0.30 * streak)[..., None] * np.ones(3, np.float32)
        shape = np.clip((r_w - r) / 0.3 + 0.5, 0, 1)
        shape = np.maximum(shape, lever.astype(np.float32))
        return {
            "h": h,
            "albedo": albedo.astype(np.float32),
            "alpha": shape,
            "ambient": 0.35,
            "ks": 0.8,
            "shin": 70.0,
            "env": 1.05 * is_lever + 0.85 * is_nut + 0.75 * is_bush + 0.35 * is_washer,
            "env_tint": np.array([0.93, 0.95, 1.0], np.float32),
            "extra": extra,
        }

    return build


def make_lcd(w, h, seed, border=5.0):
    """Backlit reflective LCD behind a black bezel, recessed into the panel."""
    rng = np.random.default_rng(seed)
    grain = rng.standard_normal(2048).astype(np.float32)

    def build(X, Y):
        hw, hh = w / 2.0, h / 2.0
        ow, oh = hw + border, hh + border
        # rounded rectangle distance for the bezel
        qx = np.abs(X) - (ow - 3.0)
        qy = np.abs(Y) - (oh - 3.0)
        dout = (np.sqrt(np.maximum(qx, 0) ** 2 + np.maximum(qy, 0) ** 2)
                + np.minimum(np.maximum(qx, qy), 0) - 3.0)
        qx = np.abs(X) - (hw - 1.0)
        qy = np.abs(Y) - (hh - 1.0)
        din = (np.sqrt(np.maximum(qx, 0) ** 2 + np.maximum(qy, 0) ** 2)
               + np.minimum(np.maximum(qx, qy), 0) - 1.0)
        glass = din < 0
        # bezel: rounded outer lip, slope down into the window
        lip = np.clip(-dout / 1.6, 0, 1)
        h_bez = 1.8 * np.sqrt(1 - (1 - lip) ** 2)
        inner = np.clip(din / 1.4, 0, 1)
        h_bez = np.minimum(h_bez, -0.8 + 2.6 * inner)
        h_glass = np.full_like(X, -1.2)
        hmap = np.where(glass, h_glass, h_bez)

        # LCD colour: yellow-green, brighter in the middle from the backlight
        nxp, nyp = X / hw, Y / hh
        back = 1.0 - 0.16 * (nxp ** 2) - 0.22 * (nyp ** 2)
        base = np.array([0.655, 0.705, 0.470], np.float32)
        lcd = base * back[..., None]
        # glass reflection: a soft diagonal band and a fine grain
        band = np.exp(-((nxp * 0.55 + nyp * 0.8 + 0.25) / 0.35) ** 2)
        lcd = lcd + 0.045 * band[..., None]
        gi = np.clip(((X + hw) * 12 + (Y + hh) * 173).astype(np.int32), 0, 2047)
        lcd = lcd * (1 + 0.008 * grain[gi])[..., None]
        # shadow cast by the bezel onto the top and left of the glass
        sh_top = np.exp(-np.clip(Y + hh, 0, None) / 2.2)
        sh_left = np.exp(-np.clip(X + hw, 0, None) / 2.6)
        shadow = 1 - 0.45 * np.clip(sh_top + 0.7 * sh_left, 0, 1)
        lcd = lcd * shadow[..., None]

        bez_col = np.array([0.055, 0.055, 0.060], np.float32)
        g = glass.astype(np.float32)
        albedo = lcd * g[..., None] + bez_col * (1 - g)[..., None]
        # the glass is lit from behind: keep it out of the diffuse shading
        return {
            "h": np.where(glass, h_glass, hmap),
            "albedo": albedo.astype(np.float32),
            "alpha": np.clip(-dout / 0.35 + 0.5, 0, 1),
            "ambient": 0.45 + 0.55 * g,
            "ks": 0.25 * (1 - g) + 0.05 * g,
            "shin": 20.0,
            "env": 0.08 * (1 - g),
        }

    return build


# ---------------------------------------------------------------------------
# printed legends
# ---------------------------------------------------------------------------
class Ink:
    """Legends are drawn at 4x into one mask and downsampled (anti-aliasing)."""
    F = 4

    def __init__(self):
        self.scale = S * self.F
        self.img = Image.new("L", (DW * self.scale, DH * self.scale), 0)
        self.draw = ImageDraw.Draw(self.img)
        self.fonts = {}

    def font(self, path, size):
        key = (path, size)
        if key not in self.fonts:
            self.fonts[key] = ImageFont.truetype(path, int(round(size * self.scale)))
        return self.fonts[key]

    def text(self, s, x, y, size, path=FONT_BOLD, tracking=0.0, align="centre"):
        """Baseline at y; x is the centre, left or right edge."""
        f = self.font(path, size)
        tr = tracking * self.scale
        widths = [f.getlength(c) for c in s]
        total = sum(widths) + tr * (len(s) - 1)
        if align == "centre":
            px = x * self.scale - total / 2
        elif align == "left":
            px = x * self.scale
        else:
            px = x * self.scale - total
        py = y * self.scale
        for c, wd in zip(s, widths):
            self.draw.text((px, py), c, font=f, fill=255, anchor="ls")
            px += wd + tr
        return total / self.scale

    def line(self, x0, y0, x1, y1, width):
        sc = self.scale
        self.draw.line([(x0 * sc, y0 * sc), (x1 * sc, y1 * sc)], fill=255,
                       width=max(1, int(round(width * sc))))

    def dot(self, x, y, rad):
        sc = self.scale
        self.draw.ellipse([(x - rad) * sc, (y - rad) * sc, (x + rad) * sc, (y + rad) * sc],
                          fill=255)

    def rounded_rect(self, x0, y0, x1, y1, rad, width):
        sc = self.scale
        self.draw.rounded_rectangle([x0 * sc, y0 * sc, x1 * sc, y1 * sc],
                                    radius=rad * sc, outline=255,
                                    width=max(1, int(round(width * sc))))

    def mask(self):
        small = self.img.resize((W, H), Image.BOX)
        return np.asarray(small, np.float32) / 255.0


def section_frame(ink, title, x0, y0, x1, y1):
    rad, lw = 7.0, 0.9
    ink.rounded_rect(x0, y0, x1, y1, rad, lw)
    # knock out a gap in the top rule for the title
    sc = ink.scale
    cx = 0.5 * (x0 + x1)
    tw = ink.font(FONT_BOLD, 10).getlength(title) / sc + 1.8 * (len(title) - 1)
    gap = tw / 2 + 6
    ink.draw.rectangle([(cx - gap) * sc, (y0 - 2) * sc, (cx + gap) * sc, (y0 + 2) * sc], fill=0)
    ink.text(title, cx, y0 + 3.6, 10, FONT_BOLD, tracking=1.8)


def knob_scale(ink, cx, cy, R, ends, big=True):
    """Tick marks from -135 to +135 degrees with legends at both ends."""
    n = 11
    for i in range(n):
        ang = math.radians(-135 + 270 * i / (n - 1))
        s, c = math.sin(ang), -math.cos(ang)
        major = i in (0, 5, 10)
        r0 = R + (3.5 if big else 2.8)
        r1 = R + ((10.5 if major else 7.5) if big else (7.0 if major else 5.2))
        wdt = (1.5 if major else 1.0) if big else (1.1 if major else 0.8)
        ink.line(cx + r0 * s, cy + r0 * c, cx + r1 * s, cy + r1 * c, wdt)
    if ends:
        rr = R + 15.5
        for txt, ang in zip(ends, (-135, 135)):
            a = math.radians(ang)
            tx, ty = cx + rr * math.sin(a), cy - rr * math.cos(a)
            ink.text(txt, tx, ty + 6.0, 8.0, FONT_MEDIUM, tracking=0.3)


# ---------------------------------------------------------------------------
# the panel
# ---------------------------------------------------------------------------
def panel_base():
    rng = np.random.default_rng(2044)
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    xn, yn = xx / W, yy / H

    # brushed grain along x, then anodised over
    g = rng.standard_normal((H, W)).astype(np.float32)
    streak = box_blur_axis(box_blur_axis(g, 90, 1), 45, 1)
    streak /= streak.std() + 1e-6
    row = rng.standard_normal(H).astype(np.float32)
    row = np.convolve(row, np.ones(3) / 3, mode="same")[:, None]
    fine = box_blur_axis(g, 3, 1)
    fine /= fine.std()
    tex = 0.55 * streak + 0.30 * row + 0.35 * fine
    tex = tex * 0.016

    # lighting: key light from the upper left, a broad reflection band,
    # fall-off towards the lower right and a vignette
    light = 1.12 - 0.20 * xn - 0.22 * yn
    band = np.exp(-(((xn * 0.55 + yn * 0.45) - 0.30) / 0.14) ** 2)
    light = light + 0.09 * band
    vx, vy = (xn - 0.5) * 2, (yn - 0.5) * 2
    vignette = 1.0 - 0.16 * (vx ** 2 * 0.7 + vy ** 2) ** 1.3
    # the anodising is never perfectly even: faint large-scale mottling
    m = rng.standard_normal((H // 16 + 1, W // 16 + 1)).astype(np.float32)
    m = blur(m, 3)
    m = np.asarray(Image.fromarray(m / (np.abs(m).max() + 1e-6)).resize((W, H), Image.BICUBIC))
    lum = light * vignette * (1 + 0.025 * m)

    col = PANEL_RGB[None, None, :] * lum[..., None] + tex[..., None]

    # bevelled edges: a bright machined chamfer where the anodising is cut
    d_l, d_t = (xx + 0.5) / S, (yy + 0.5) / S
    d_r, d_b = (W - xx - 0.5) / S, (H - yy - 0.5) / S
    cham = 2.6
    dmin = np.minimum(np.minimum(d_l, d_r), np.minimum(d_t, d_b))
    on_ch = smoothstep(cham + 0.4, cham - 0.4, dmin)
    # which edge: the facing direction sets the brightness of the chamfer
    which = np.argmin(np.stack([d_l, d_t, d_r, d_b]), axis=0)
    facing = np.array([0.80, 0.95, 0.38, 0.26], np.float32)[which]
    silver = np.array([0.80, 0.81, 0.84], np.float32)
    ch_col = silver * facing[..., None] * (1 + 0.6 * tex[..., None])
    col = col * (1 - on_ch[..., None]) + ch_col * on_ch[..., None]
    # a thin dark seam at the very edge and a soft inner shade past the chamfer
    seam = smoothstep(0.9, 0.2, dmin)
    col = col * (1 - 0.75 * seam[..., None])
    inner = np.exp(-np.clip(dmin - cham, 0, None) / 2.0) * (1 - on_ch)
    edge_tone = np.array([0.10, 0.08, -0.10, -0.12], np.float32)[which]
    col = col + (inner * edge_tone)[..., None] * 0.5
    return col.astype(np.float32)


def print_legends():
    ink = Ink()
    # maker's mark and model
    ink.text("VELOUR", 32, 50, 34, FONT_BOLD, tracking=5.0, align="left")
    ink.text("SSM2044  4-POLE  VCF", 33.5, 66, 9.5, FONT_MEDIUM, tracking=2.2,
             align="left")
    # the two control sections, each framed with its title set into the rule
    for title, x0, x1 in (("FILTER", 40, 372), ("ENVELOPE", 486, 817)):
        section_frame(ink, title, x0, 102, x1, 334)

    for label, b, ends in BIG_KNOBS:
        cx, cy = centre(b)
        R = b[2] / 2.0
        knob_scale(ink, cx, cy, R, ends)
        ink.text(label, cx, 126, 12, FONT_BOLD, tracking=1.6)

    cx, cy = centre(OUTPUT_KNOB)
    knob_scale(ink, cx, cy, OUTPUT_KNOB[2] / 2.0, None, big=False)
    ink.text("OUTPUT", cx, 71, 9, FONT_BOLD, tracking=1.2)

    # meter legends above the lamps, caption below
    for x, leg in zip(METER_X, METER_LEGENDS):
        ink.text(leg, x + METER_SIZE / 2.0, 24, 7.5, FONT_MEDIUM, tracking=0.2)
    mid = 0.5 * (METER_X[0] + METER_X[-1] + METER_SIZE)
    ink.text("LEVEL  dBFS", mid, 71, 9, FONT_BOLD, tracking=1.2)

    # switches
    for label, b in TOGGLES:
        cx, cy = centre(b)
        ink.text(label, cx, 350, 10, FONT_BOLD, tracking=1.4)
    lx, ly = centre(SWITCH_LAMPS[0])
    ink.text("BYP", lx, 369, 7.5, FONT_MEDIUM, tracking=0.6)
    lx, ly = centre(SWITCH_LAMPS[1])
    ink.text("ON", lx, 369, 7.5, FONT_MEDIUM, tracking=0.6)

    # a fine print line at the bottom left
    ink.text("FOUR-POLE LOW-PASS  \u00b7  24 dB/OCT  \u00b7  ENVELOPE TRACKING",
             42, 388, 7.5, FONT_MEDIUM, tracking=0.9, align="left")
    return ink.mask()


def apply_ink(col, mask):
    rng = np.random.default_rng(7)
    # screen print: slightly uneven coverage that follows the grain
    n = rng.standard_normal(mask.shape).astype(np.float32)
    n = box_blur_axis(box_blur_axis(n, 2, 0), 2, 1)
    a = np.clip(mask * (0.95 + 0.025 * n / (n.std() + 1e-6)), 0, 1)
    ink = LEGEND_INK[None, None, :] * (0.97 + 0.06 * (1 - np.linspace(0, 1, H))[:, None, None])
    return col * (1 - a[..., None]) + ink * a[..., None]


def shadow_pass(col, tiles_with_elev):
    """Cast shadows down-right of raised parts, plus a tight contact shadow."""
    total = np.zeros((H, W), np.float32)
    for t, elev, strength in tiles_with_elev:
        for dx, dy, rad, k in ((0.25 * elev, 0.38 * elev, max(1, int(0.30 * elev * S)), 0.55),
                               (0.5, 0.8, 1, 0.45)):
            layer = np.zeros((H, W), np.float32)
            ox, oy = t.x0 + int(round(dx * S)), t.y0 + int(round(dy * S))
            h, w = t.alpha.shape
            ys0, xs0 = max(oy, 0), max(ox, 0)
            ys1, xs1 = min(oy + h, H), min(ox + w, W)
            layer[ys0:ys1, xs0:xs1] = t.alpha[ys0 - oy:ys1 - oy, xs0 - ox:xs1 - ox]
            pad = rad * 4
            y_a, y_b = max(ys0 - pad, 0), min(ys1 + pad, H)
            x_a, x_b = max(xs0 - pad, 0), min(xs1 + pad, W)
            sub = blur(layer[y_a:y_b, x_a:x_b], rad)
            total[y_a:y_b, x_a:x_b] = np.maximum(total[y_a:y_b, x_a:x_b],
                                                 np.clip(sub * k * strength, 0, 1))
    return col * (1 - np.clip(total, 0, 0.85))[..., None]


def build_panel():
    col = panel_base()
    col = apply_ink(col, print_legends())

    tiles = []   # (tile, elevation, shadow strength)
    for i, (_, b, _) in enumerate(BIG_KNOBS):
        cx, cy = centre(b)
        R = b[2] / 2.0
        tiles.append((render_relief(cx, cy, R + 1.5, make_knob(R, 40, 11 + i)), 13.0, 1.0))
    cx, cy = centre(OUTPUT_KNOB)
    tiles.append((render_relief(cx, cy, 19.5, make_knob(18.0, 26, 21)), 9.0, 1.0))

    for i, b in enumerate(READOUTS):
        cx, cy = centre(b)
        half = max(b[2], b[3]) / 2.0 + 6.0
        tiles.append((render_relief(cx, cy, half, make_lcd(b[2], b[3], 31 + i), ss=3), 1.6, 0.8))

    for _, b in TOGGLES:
        cx, cy = centre(b)
        tiles.append((render_relief(cx, cy, 21.5, make_toggle()), 7.0, 1.0))

    red = (1.0, 0.22, 0.12)
    for b in SWITCH_LAMPS:
        cx, cy = centre(b)
        tiles.append((render_relief(cx, cy, 8.0, make_lamp_socket(5.2, 7.4, red)), 2.0, 0.9))
    tints = [(0.35, 1.0, 0.25)] * 3 + [(1.0, 0.85, 0.15)] * 2 + [(1.0, 0.22, 0.12)] * 2
    for x, tint in zip(METER_X, tints):
        cx, cy = x + METER_SIZE / 2.0, METER_Y + METER_SIZE / 2.0
        tiles.append((render_relief(cx, cy, 7.5, make_lamp_socket(5.0, 7.0, tint)), 2.0, 0.9))

    for i, (sx, sy) in enumerate(SCREWS):
        tiles.append((render_relief(sx, sy, 6.0, make_screw(5.0, 41 + i)), 2.5, 0.9))

    col = shadow_pass(col, tiles)
    for t, _, _ in tiles:
        composite(col, t)

    # a touch of sensor noise over everything
    rng = np.random.default_rng(99)
    noise = rng.standard_normal((H, W)).astype(np.float32) * 0.006
    col = col + noise[..., None]
    return np.clip(col, 0, 1)


# ---------------------------------------------------------------------------
# lit lamps
# ---------------------------------------------------------------------------
def lamp_image(core, body, glow):
    ss = 8
    n = 29 * ss
    c = (np.arange(n, dtype=np.float32) + 0.5) / ss - 14.5
    X, Y = np.meshgrid(c, c)
    r = np.sqrt(X * X + Y * Y)
    RL = 10.6
    core, body, glow = (np.asarray(v, np.float32) for v in (core, body, glow))
    u = np.clip(r / RL, 0, 1)
    lens = body[None, None, :] * (0.75 + 0.25 * (1 - u ** 2))[..., None]
    hot = np.exp(-(r / (0.42 * RL)) ** 2)
    lens = lens * (1 - hot[..., None]) + core * hot[..., None]
    # darker rim where the dome turns away, specular glint upper left
    lens = lens * (1 - 0.35 * smoothstep(0.78, 1.0, u))[..., None]
    glint = np.exp(-(((X + 3.6) / 2.2) ** 2 + ((Y + 4.0) / 1.5) ** 2))
    lens = lens + 0.55 * glint[..., None]
    a_lens = np.clip((RL - r) * ss / ss / 0.35 + 0.5, 0, 1)
    ga = 0.75 * np.exp(-((r - RL) / 2.0) ** 2) * (1 - smoothstep(13.2, 14.4, r))
    ga = np.where(r < RL, 0, ga)
    a = a_lens + (1 - a_lens) * ga
    rgb = (lens * a_lens[..., None] + glow * (ga * (1 - a_lens))[..., None]) / np.maximum(a, 1e-6)[..., None]
    pre = downsample(np.clip(rgb, 0, 1) * a[..., None], ss)
    a = downsample(a, ss)
    rgb = pre / np.maximum(a, 1e-6)[..., None]
    out = np.dstack([rgb, a[..., None]])
    out = np.where(a[..., None] > 0, out, 0)
    return Image.fromarray(np.round(np.clip(out, 0, 1) * 255).astype(np.uint8), "RGBA")


def write_lamps():
    lamps = {
        "ledon.png": ((1.0, 0.94, 0.84), (1.0, 0.20, 0.07), (1.0, 0.22, 0.05)),
        "vuledgreen.png": ((0.92, 1.0, 0.85), (0.30, 0.95, 0.20), (0.25, 1.0, 0.15)),
        "vuledyellow.png": ((1.0, 1.0, 0.85), (1.0, 0.80, 0.10), (1.0, 0.75, 0.05)),
        "vuledred.png": ((1.0, 0.93, 0.85), (1.0, 0.16, 0.08), (1.0, 0.18, 0.06)),
    }
    for name, (core, body, glow) in lamps.items():
        lamp_image(core, body, glow).save(os.path.join(ASSETS, name), optimize=True)


# ---------------------------------------------------------------------------
# fonts
# ---------------------------------------------------------------------------
def write_lcd_font():
    """Latin subset of DotGothic16 (the full face carries 4 MB of kana/kanji)."""
    from fontTools import subset
    from fontTools.ttLib import TTFont

    font = TTFont(DOTGOTHIC, recalcTimestamp=False)
    opts = subset.Options()
    opts.name_IDs = ["*"]
    opts.name_languages = ["*"]
    opts.notdef_outline = True
    # default features only: "*" would drag in the full-width and vertical
    # alternates of every Latin glyph
    opts.recalc_timestamp = False
    sub = subset.Subsetter(opts)
    sub.populate(unicodes=list(range(0x20, 0x7F)) + list(range(0xA0, 0x100)))
    sub.subset(font)
    font.save(os.path.join(ASSETS, "Graph35pix.ttf"))

    with open(DOTGOTHIC_COPYRIGHT, encoding="utf-8") as f:
        deb = f.read()
    with open(os.path.join(ASSETS, "Graph35pix-LICENSE.txt"), "w", encoding="utf-8") as f:
        f.write(
            "Graph35pix.ttf is a Latin subset (U+0020-U+007E, U+00A0-U+00FF) of\n"
            "DotGothic16 Regular, version 1.000, as shipped by the Debian package\n"
            "fonts-dotgothic16 (" + DOTGOTHIC + ").\n"
            "Only glyphs outside those ranges were removed; outlines, metrics and\n"
            "the name table are unchanged. The font is licensed under the\n"
            "SIL Open Font License 1.1, reproduced below from the package's\n"
            "copyright file.\n\n"
            "Copyright 2020 The DotGothic16 Project Authors\n"
            "(https://github.com/fontworks-fonts/DotGothic16/)\n\n"
            "----------------------------------------------------------------------\n\n")
        f.write(deb)


def write_ui_fonts():
    os.makedirs(UI_FONTS, exist_ok=True)
    shutil.copyfile(os.path.join(ROBOTO_DIR, "RobotoCondensed-Regular.ttf"),
                    os.path.join(UI_FONTS, "EuropaGroteskSHCon.ttf"))
    shutil.copyfile(os.path.join(ROBOTO_DIR, "RobotoCondensed-Bold.ttf"),
                    os.path.join(UI_FONTS, "EuropaGroteskSHBolCon.ttf"))
    with open(APACHE_TEXT, encoding="utf-8") as f:
        apache = f.read()
    with open(os.path.join(UI_FONTS, "LICENSE-RobotoCondensed.txt"), "w",
              encoding="utf-8") as f:
        f.write(
            "EuropaGroteskSHCon.ttf    = RobotoCondensed-Regular.ttf\n"
            "EuropaGroteskSHBolCon.ttf = RobotoCondensed-Bold.ttf\n\n"
            "Unmodified copies of Roboto Condensed from the Debian package\n"
            "fonts-roboto-unhinted (" + ROBOTO_DIR + "),\n"
            "renamed only on disk; the fonts' own family name is \"Roboto Condensed\".\n\n"
            "Copyright 2011 Google Inc. All Rights Reserved.\n"
            "Licensed under the Apache License, Version 2.0 (text below).\n\n"
            "----------------------------------------------------------------------\n\n")
        f.write(apache)


# ---------------------------------------------------------------------------
def main():
    for p in (FONT_BOLD, FONT_MEDIUM, FONT_REGULAR, DOTGOTHIC):
        if not os.path.exists(p):
            sys.exit("missing %s: apt-get install fonts-roboto-unhinted fonts-dotgothic16" % p)
    os.makedirs(ASSETS, exist_ok=True)

    col = build_panel()
    img = Image.fromarray(np.round(col * 255).astype(np.uint8), "RGB")
    img.save(os.path.join(ASSETS, "base.jpg"), "JPEG", quality=92, progressive=True,
             optimize=True, subsampling="4:2:0")
    write_lamps()
    write_lcd_font()
    write_ui_fonts()
    print("wrote", ASSETS, "and", UI_FONTS)


if __name__ == "__main__":
    main()
